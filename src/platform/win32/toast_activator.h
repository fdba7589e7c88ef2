#pragma once

// The program's toast activator: the COM class, under the program's fixed CLSID, that
// Windows asks when one of its toasts is clicked, from the notification centre too,
// after the popup timed out or after the program ended (Windows then starts the
// installed executable, registered as the class's local server, and hands it the
// click once the class is registered). The class object is registered on the main
// thread, so Activate runs there.

#include "config/identity.h"
#include "platform/win32/com_guid.h"
#include "platform/win32/windows_headers.h"

#include <unknwn.h>

#include <functional>
#include <string_view>

namespace kole::platform::win32 {

inline constexpr GUID toast_activator_clsid = guid(config::toast_activator_clsid);

// What a click does: `handle` gets the toast's launch argument and says whether it
// named a toast it followed; when none did, `raise` brings the window forward.
struct ToastClickRoute {
    std::function<bool(std::wstring_view argument)> handle;
    std::function<void()> raise;
};

// The class factory of the activator, with one reference for the caller.
IClassFactory* make_toast_activator_factory(std::function<void(std::wstring_view argument)> on_click);

// The process's route, used by the registered class object: the toast delivery sets
// `handle`, the running copy's instance claim sets `raise`. Either may be empty.
void set_toast_click_handler(std::function<bool(std::wstring_view argument)> handle);
void set_toast_window_raise(std::function<void()> raise);

// The class object registered for the process (CoRegisterClassObject) until it is
// destroyed. COM must be initialised on the thread that makes and destroys it.
class ToastActivatorRegistration {
public:
    ToastActivatorRegistration();
    ~ToastActivatorRegistration();
    ToastActivatorRegistration(const ToastActivatorRegistration&) = delete;
    ToastActivatorRegistration& operator=(const ToastActivatorRegistration&) = delete;

    HRESULT result() const { return m_result; }

private:
    HRESULT m_result = E_FAIL;
    DWORD m_cookie = 0;
};

}  // namespace kole::platform::win32
