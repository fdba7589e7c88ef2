/*
 * Runs functions posted from other code inside a window procedure, on the thread that created the
 * window. Tasks wait in a locked queue, and a window message tells the procedure to drain it. That
 * thread has to pump messages for tasks to run.
 */
#include "platform/win32/dispatch_window.h"

#include "platform/win32/error_text.h"
#include "platform/win32/message_window.h"

namespace kole::platform::win32 {

namespace {

constexpr wchar_t dispatch_class_name[] = L"KOLE-CRM dispatch";
constexpr UINT run_posted_message = WM_APP + 1;

}  // namespace

Result<std::unique_ptr<DispatchWindow>> DispatchWindow::create()
{
    std::unique_ptr<DispatchWindow> dispatch(new DispatchWindow());
    dispatch->m_window = create_message_window(dispatch_class_name, procedure, L"", dispatch.get());
    if (!dispatch->m_window)
        return Error("failed to create the dispatch window: " + last_error_text());
    return dispatch;
}

DispatchWindow::~DispatchWindow()
{
    // Cleared before the members are destroyed, so a message arriving during teardown finds null
    // and is dropped. The window is empty here if create() failed.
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
        // With the lock released, a task may itself call post() without deadlocking.
        task();
    }
}

void DispatchWindow::post(std::function<void()> task)
{
    bool wake;
    {
        std::lock_guard lock(m_queue_lock);
        // Read before the push: a second task posted while the first is still queued sends no
        // message, as the same drain takes both.
        wake = m_queue.empty();
        m_queue.push_back(std::move(task));
    }
    // One message per batch: the queue was empty, so no wake-up is pending.
    if (wake)
        PostMessageW(m_window.get(), run_posted_message, 0, 0);
}

}  // namespace kole::platform::win32
