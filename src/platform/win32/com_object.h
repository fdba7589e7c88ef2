#pragma once

// COM objects of our own: the handlers and the environment options the web view
// runtime calls back. ComObject does the IUnknown bookkeeping once; a class per
// interface adds the methods. Counts are atomic because the runtime may add and
// release references from its own threads.

#include "platform/win32/com_guid.h"
#include "platform/win32/windows_headers.h"

#include <objidl.h>

#include <atomic>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kole::platform::win32 {

inline constexpr GUID iid_unknown = guid("{00000000-0000-0000-c000-000000000046}");

// The IID of an interface: its `iid` member where the backend declares the interface
// itself, else its uuid (the SDK's interfaces).
template<typename Interface>
const GUID& interface_id()
{
    if constexpr (requires { Interface::iid; })
        return Interface::iid;
    else
        return __uuidof(Interface);
}

// Implements IUnknown for `Interfaces...`, each derived straight from IUnknown and
// carrying an IID (see interface_id). QueryInterface answers IUnknown and exactly those IIDs.
template<typename... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);
    static_assert((std::is_base_of_v<IUnknown, Interfaces> && ...));

public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == iid_unknown)
            *out = static_cast<IUnknown*>(static_cast<First*>(this));
        else
            ((iid == interface_id<Interfaces>() ? (*out = static_cast<Interfaces*>(this), true) : false) || ...);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    std::atomic<ULONG> m_count {1};
};

// Creates a COM object of ours with one reference, which the caller owns.
template<typename T, typename... Args>
T* make_com_object(Args&&... args)
{
    return new T(std::forward<Args>(args)...);
}

// A completion or event handler whose Invoke calls a function with the same
// arguments. An exception must not unwind into the runtime's frames: Invoke is
// noexcept, so one that escapes ends the process there.
template<typename Interface, typename Method = decltype(&Interface::Invoke)>
class Handler;

template<typename Interface, typename Owner, typename... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public ComObject<Interface> {
public:
    using Function = std::function<HRESULT(Args...)>;

    explicit Handler(Function function) : m_function(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) noexcept override
    {
        return m_function ? m_function(args...) : S_OK;
    }

private:
    Function m_function;
};

template<typename Interface, typename Function>
Handler<Interface>* make_handler(Function&& function)
{
    return make_com_object<Handler<Interface>>(typename Handler<Interface>::Function(std::forward<Function>(function)));
}

}  // namespace kole::platform::win32
