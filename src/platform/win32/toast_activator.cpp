/*
 * Receives clicks on toasts through COM and passes them to the handlers the process has set. While
 * a ToastActivatorRegistration lives, COM can ask its factory for an Activator, whose Activate
 * calls route_click with the toast's arguments. Handlers are kept in one process-wide route behind
 * a mutex, apart from the registration, so they can be set or replaced before or after it is made.
 */
#include "platform/win32/toast_activator.h"

#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/winrt_toast_abi.h"

#include <mutex>
#include <utility>

namespace kole::platform::win32 {

namespace {

struct ClassFactory : IClassFactory {
    static constexpr GUID iid = guid("{00000001-0000-0000-c000-000000000046}");
};

using OnClick = std::function<void(std::wstring_view)>;

class Activator final : public ComObject<winrt::INotificationActivationCallback> {
public:
    explicit Activator(OnClick on_click) : m_on_click(std::move(on_click)) {}

    // The person's input (text boxes, selections) is not used: toasts carry none.
    HRESULT STDMETHODCALLTYPE Activate(LPCWSTR, LPCWSTR arguments, const winrt::NOTIFICATION_USER_INPUT_DATA*,
                                       ULONG) noexcept override
    {
        // Missing arguments become an empty view. The method is noexcept, so an exception from the
        // handler would end the process.
        m_on_click(arguments ? std::wstring_view(arguments) : std::wstring_view());
        return S_OK;
    }

private:
    const OnClick m_on_click;
};

class ActivatorFactory final : public ComObject<ClassFactory> {
public:
    explicit ActivatorFactory(OnClick on_click) : m_on_click(std::move(on_click)) {}

    // The result is cleared before anything can fail, as COM expects. QueryInterface gives the
    // caller its own reference, or the error if the interface is not supported.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto activator = ComPtr<winrt::INotificationActivationCallback>::adopt(make_com_object<Activator>(m_on_click));
        return activator->QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL) noexcept override { return S_OK; }

private:
    const OnClick m_on_click;
};

struct ProcessRoute {
    std::mutex mutex;
    ToastClickRoute route;
};

ProcessRoute& process_route()
{
    static ProcessRoute route;
    return route;
}

// A click the process's route takes: the toast's page when the delivery knows the
// toast, else the window alone.
void route_click(std::wstring_view argument)
{
    // The handlers are copied under the lock and called outside it, so a handler may itself set a
    // new one without deadlock. It also means that a handler just replaced may still be running,
    // so what it captured must live long enough.
    ToastClickRoute route;
    {
        auto& process = process_route();
        std::lock_guard lock(process.mutex);
        route = process.route;
    }
    if (route.handle && route.handle(argument))
        return;
    if (route.raise)
        route.raise();
}

}  // namespace

// The caller owns the one reference returned and must release it, as the registration does by
// adopting it.
IClassFactory* make_toast_activator_factory(OnClick on_click)
{
    return make_com_object<ActivatorFactory>(std::move(on_click));
}

// An empty function takes the handler away; clicks then go straight to raising the window.
void set_toast_click_handler(std::function<bool(std::wstring_view)> handle)
{
    auto& process = process_route();
    std::lock_guard lock(process.mutex);
    process.route.handle = std::move(handle);
}

void set_toast_window_raise(std::function<void()> raise)
{
    auto& process = process_route();
    std::lock_guard lock(process.mutex);
    process.route.raise = std::move(raise);
}

ToastActivatorRegistration::ToastActivatorRegistration()
{
    auto factory = ComPtr<IClassFactory>::adopt(make_toast_activator_factory(route_click));
    // COM keeps its own reference to the factory until it is revoked, so the local one may go. COM
    // must already be initialised on this thread.
    m_result = CoRegisterClassObject(toast_activator_clsid, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &m_cookie);
}

ToastActivatorRegistration::~ToastActivatorRegistration()
{
    // The cookie means something only when the registration succeeded.
    if (SUCCEEDED(m_result))
        CoRevokeClassObject(m_cookie);
}

}  // namespace kole::platform::win32
