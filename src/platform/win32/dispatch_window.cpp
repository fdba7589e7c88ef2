#include "platform/win32/dispatch_window.h"

#include "platform/win32/dpi.h"
#include "platform/win32/error_text.h"

namespace kole::platform::win32 {

namespace {

constexpr wchar_t dispatch_class_name[] = L"KOLE-CRM dispatch";
constexpr UINT run_posted_message = WM_APP + 1;

}  // namespace

Result<std::unique_ptr<DispatchWindow>> DispatchWindow::create()
{
    // The toasts' dispatch window may be the process's first, made before the runtime's.
    declare_process_dpi_awareness();

    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = dispatch_class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Error("failed to register the dispatch window class: " + last_error_text());

    std::unique_ptr<DispatchWindow> dispatch(new DispatchWindow());
    dispatch->m_window.reset(CreateWindowExW(0, dispatch_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                             GetModuleHandleW(nullptr), nullptr));
    if (!dispatch->m_window)
        return Error("failed to create the dispatch window: " + last_error_text());
    SetWindowLongPtrW(dispatch->m_window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatch.get()));
    return dispatch;
}

DispatchWindow::~DispatchWindow()
{
    if (m_window)
        SetWindowLongPtrW(m_window.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK DispatchWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == run_posted_message) {
        if (auto* dispatch = reinterpret_cast<DispatchWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            dispatch->run_posted_tasks();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void DispatchWindow::run_posted_tasks()
{
    // One wake-up may carry several tasks; each runs outside the lock, in order.
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_queue_lock);
            if (m_queue.empty())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task();
    }
}

void DispatchWindow::post(std::function<void()> task)
{
    bool wake;
    {
        std::lock_guard lock(m_queue_lock);
        wake = m_queue.empty();
        m_queue.push_back(std::move(task));
    }
    // One message per batch: the queue was empty, so no wake-up is pending.
    if (wake)
        PostMessageW(m_window.get(), run_posted_message, 0, 0);
}

}  // namespace kole::platform::win32
