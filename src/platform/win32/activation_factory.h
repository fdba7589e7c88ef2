#pragma once

// Activation factories of Windows Runtime classes. A worker that never initialised
// COM is told "COM not initialised"; the process's multithreaded apartment is then
// kept alive with CoIncrementMTAUsage, once, and the factory asked for again. A
// factory that may be used from any thread (it is agile) is kept in a process-wide
// slot for its class; when two threads obtain one at the same time, the first stored
// wins and the other is released. A factory that is not agile serves one call.

#include "platform/win32/com_ptr.h"

#include "platform/win32/windows_headers.h"
#include <hstring.h>
#include <inspectable.h>
#include <objbase.h>

#include <atomic>

namespace kole::platform::win32 {

// The two system calls the rule makes, replaceable by fakes in tests.
struct ActivationCalls {
    HRESULT(WINAPI* get_activation_factory)(HSTRING class_name, REFIID iid, void** factory);
    HRESULT(WINAPI* increment_mta_usage)(CO_MTA_USAGE_COOKIE* cookie);
};

// RoGetActivationFactory and CoIncrementMTAUsage.
const ActivationCalls& system_activation_calls();

// One class's agile factory, for the life of the process: filled at most once, and
// never released (a factory released during process exit may call into a runtime
// that is already gone).
class FactorySlot {
public:
    constexpr FactorySlot() = default;
    FactorySlot(const FactorySlot&) = delete;
    FactorySlot& operator=(const FactorySlot&) = delete;

    IInspectable* get() const { return m_factory.load(std::memory_order_acquire); }

    // Stores `factory` (and one reference to it) if the slot is empty. Returns the
    // factory the slot holds afterwards: `factory`, or the one stored first.
    IInspectable* store(IInspectable* factory);

private:
    std::atomic<IInspectable*> m_factory {nullptr};
};

// Fills `factory` with the factory of `class_name` as interface `iid`, by the rule
// above. Returns the failure of the last call that failed, or S_OK.
HRESULT get_activation_factory(const ActivationCalls& calls, FactorySlot& slot, const wchar_t* class_name,
                               REFIID iid, ComPtr<IInspectable>& factory);

template<typename Interface>
HRESULT get_activation_factory(const ActivationCalls& calls, FactorySlot& slot, const wchar_t* class_name,
                               ComPtr<Interface>& factory)
{
    ComPtr<IInspectable> found;
    const HRESULT result = get_activation_factory(calls, slot, class_name, Interface::iid, found);
    // The factory was asked for as `Interface`, so the pointer is one.
    factory = ComPtr<Interface>::adopt(static_cast<Interface*>(found.detach()));
    return result;
}

}  // namespace kole::platform::win32
