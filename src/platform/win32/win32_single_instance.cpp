// One running copy per profile on Windows. A named mutex in the session's "Local"
// namespace says whether a copy runs (the name carries the per-user profile folder's
// hash, so it is per user too). The copy that made it keeps a message-only window named
// after the instance; a later start finds that window, lets its process take the
// foreground (a process may only give away a right it has, and a start from the
// shell or the taskbar has it) and posts it the registered activation message.

#include "platform/platform.h"
#include "platform/win32/message_window.h"
#include "platform/win32/text.h"
#include "platform/win32/toast_activator.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/windows_headers.h"

#include <memory>
#include <string>
#include <utility>

namespace kole::platform {

namespace {

using win32::UniqueKernelHandle;
using win32::UniqueWindow;

constexpr wchar_t listener_class_name[] = L"KOLE-CRM instance";
// The mutex's maker creates its window straight after; a later start waits this long
// for it before it runs on its own.
constexpr ULONGLONG listener_wait_ms = 2000;

UINT activation_message()
{
    static const UINT message = RegisterWindowMessageW(L"KOLE-CRM activate");
    return message;
}

class MutexInstanceClaim : public InstanceClaim {
public:
    MutexInstanceClaim(UniqueKernelHandle mutex, std::function<void(std::string)> on_activated)
        : m_mutex(std::move(mutex))
        , m_on_activated(std::move(on_activated))
    {
    }

    ~MutexInstanceClaim() override
    {
        win32::set_toast_window_raise(nullptr);
        if (m_listener)
            SetWindowLongPtrW(m_listener.get(), GWLP_USERDATA, 0);
    }

    bool create_listener(const std::wstring& name)
    {
        m_listener = win32::create_message_window(listener_class_name, listener_procedure, name.c_str(), this);
        if (!m_listener)
            return false;
        // A click on a toast no page follows any more brings the window forward as a
        // later start does.
        win32::set_toast_window_raise(
            [listener = m_listener.get()] { PostMessageW(listener, activation_message(), 0, 0); });
        return true;
    }

private:
    static LRESULT CALLBACK listener_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == activation_message()) {
            // Windows has no token: the later start's AllowSetForegroundWindow is the permission.
            if (auto* claim = reinterpret_cast<MutexInstanceClaim*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                claim->m_on_activated(std::string());
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    UniqueKernelHandle m_mutex;
    UniqueWindow m_listener;
    std::function<void(std::string)> m_on_activated;
};

HWND find_listener(const std::wstring& name)
{
    const ULONGLONG deadline = GetTickCount64() + listener_wait_ms;
    for (;;) {
        if (HWND listener = FindWindowExW(HWND_MESSAGE, nullptr, listener_class_name, name.c_str()))
            return listener;
        if (GetTickCount64() >= deadline)
            return nullptr;
        Sleep(20);
    }
}

}  // namespace

InstanceOutcome claim_instance(const std::string& name, std::function<void(std::string)> on_activated)
{
    const std::wstring wide_name = win32::to_utf16(name);
    UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + wide_name).c_str()));
    if (!mutex)
        return InstanceUnclaimed {"the instance mutex could not be created"};
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        auto claim = std::make_unique<MutexInstanceClaim>(std::move(mutex), std::move(on_activated));
        if (!claim->create_listener(wide_name))
            return InstanceUnclaimed {"the instance window could not be created"};
        return std::unique_ptr<InstanceClaim>(std::move(claim));
    }
    mutex.reset();

    HWND listener = find_listener(wide_name);
    if (!listener)
        return InstanceUnclaimed {"the running copy has no instance window"};
    DWORD process = 0;
    GetWindowThreadProcessId(listener, &process);
    AllowSetForegroundWindow(process);
    if (!PostMessageW(listener, activation_message(), 0, 0))
        return InstanceUnclaimed {"the running copy could not be told"};
    return InstanceHandedOver {};
}

}  // namespace kole::platform
