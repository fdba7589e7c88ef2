#pragma once

// Work for the thread that made the window: a message-only window whose procedure
// runs, in order, the tasks any thread posts to its locked queue. The window belongs
// to its thread, so it is made and destroyed there.

#include "base/result.h"
#include "platform/win32/unique_handle.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kole::platform::win32 {

class DispatchWindow {
public:
    static Result<std::unique_ptr<DispatchWindow>> create();
    ~DispatchWindow();
    DispatchWindow(const DispatchWindow&) = delete;
    DispatchWindow& operator=(const DispatchWindow&) = delete;

    // Safe from any thread; the task runs when the window's thread next reads messages.
    void post(std::function<void()> task);

private:
    DispatchWindow() = default;
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    void run_posted_tasks();

    UniqueWindow m_window;
    std::mutex m_queue_lock;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace kole::platform::win32
