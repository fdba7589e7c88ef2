#include "platform/win32/activation_factory.h"

#include "platform/win32/owned_hstring.h"

#include <roapi.h>

#include <cwchar>

namespace kole::platform::win32 {

const ActivationCalls& system_activation_calls()
{
    static const ActivationCalls calls {RoGetActivationFactory, CoIncrementMTAUsage};
    return calls;
}

IInspectable* FactorySlot::store(IInspectable* factory)
{
    IInspectable* expected = nullptr;
    factory->AddRef();
    if (m_factory.compare_exchange_strong(expected, factory, std::memory_order_acq_rel, std::memory_order_acquire))
        return factory;
    factory->Release();
    return expected;
}

HRESULT get_activation_factory(const ActivationCalls& calls, FactorySlot& slot, const wchar_t* class_name,
                               REFIID iid, ComPtr<IInspectable>& factory)
{
    if (IInspectable* stored = slot.get()) {
        factory = ComPtr<IInspectable>::retain(stored);
        return S_OK;
    }

    const auto name = OwnedHString::create(class_name);
    if (!name.ok())
        return name.result();
    ComPtr<IInspectable> found;
    HRESULT result = calls.get_activation_factory(name.get(), iid, found.put_void());
    if (result == CO_E_NOTINITIALIZED) {
        // This worker never joined an apartment. Keep the process's multithreaded
        // apartment alive from now on, which makes every such thread part of it.
        CO_MTA_USAGE_COOKIE cookie {};
        calls.increment_mta_usage(&cookie);
        result = calls.get_activation_factory(name.get(), iid, found.put_void());
    }
    if (FAILED(result) || !found)
        return FAILED(result) ? result : E_NOINTERFACE;

    if (found.query<IUnknown>(__uuidof(IAgileObject))) {
        // Several toasts may obtain the factory at once: keep whichever was stored first.
        factory = ComPtr<IInspectable>::retain(slot.store(found.get()));
        return S_OK;
    }
    factory = std::move(found);
    return S_OK;
}

}  // namespace kole::platform::win32
