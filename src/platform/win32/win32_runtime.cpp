#include "platform/win32/win32_runtime.h"

#include "platform/win32/dpi.h"
#include "platform/win32/error_text.h"
#include "platform/win32/runtime_facts.h"
#include "platform/win32/theme.h"
#include "platform/win32/win32_window.h"
#include "platform/win32/windows_headers.h"

#include <ole2.h>

namespace kole::platform {

Result<std::unique_ptr<Runtime>> create_runtime()
{
    auto runtime = win32::Win32Runtime::create();
    if (!runtime)
        return runtime.error();
    return std::unique_ptr<Runtime>(std::move(runtime).value());
}

}  // namespace kole::platform

namespace kole::platform::win32 {

namespace {

constexpr wchar_t dispatch_class_name[] = L"KOLE-CRM dispatch";
constexpr UINT run_posted_message = WM_APP + 1;

}  // namespace

Result<std::unique_ptr<Win32Runtime>> Win32Runtime::create()
{
    // Before any window exists, so that every window gets physical-pixel sizes.
    declare_process_dpi_awareness();

    std::unique_ptr<Win32Runtime> runtime(new Win32Runtime());
    // OLE (an apartment-threaded COM) for drag and drop and the web view.
    const HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole))
        return Error("OleInitialize failed: " + hresult_text(ole));
    runtime->m_ole_initialized = true;
    runtime->m_webview_runtime = window::find_webview_runtime(SystemRuntimeFacts {});

    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = dispatch_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = dispatch_class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Error("failed to register the dispatch window class: " + last_error_text());

    runtime->m_dispatch_window.reset(CreateWindowExW(0, dispatch_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                     nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!runtime->m_dispatch_window)
        return Error("failed to create the dispatch window: " + last_error_text());
    SetWindowLongPtrW(runtime->m_dispatch_window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(runtime.get()));
    return runtime;
}

Win32Runtime::~Win32Runtime()
{
    if (m_dispatch_window)
        SetWindowLongPtrW(m_dispatch_window.get(), GWLP_USERDATA, 0);
    m_dispatch_window.reset();
    if (m_ole_initialized)
        OleUninitialize();
}

LRESULT CALLBACK Win32Runtime::dispatch_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == run_posted_message) {
        if (auto* runtime = reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            runtime->run_posted_tasks();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Runtime::run_posted_tasks()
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

int Win32Runtime::run(std::function<void()> on_ready)
{
    post(std::move(on_ready));
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return m_exit_code;
}

void Win32Runtime::quit(int exit_code)
{
    m_exit_code = exit_code;
    PostQuitMessage(exit_code);
}

void Win32Runtime::post(std::function<void()> task)
{
    bool wake;
    {
        std::lock_guard lock(m_queue_lock);
        wake = m_queue.empty();
        m_queue.push_back(std::move(task));
    }
    // One message per batch: the queue was empty, so no wake-up is pending.
    if (wake)
        PostMessageW(m_dispatch_window.get(), run_posted_message, 0, 0);
}

Result<std::unique_ptr<Window>> Win32Runtime::create_window(const config::WindowConfig& config,
                                                            WindowCallbacks callbacks)
{
    auto window = Win32Window::create(config, std::move(callbacks));
    if (!window)
        return window.error();
    return std::unique_ptr<Window>(std::move(window).value());
}

Theme Win32Runtime::system_theme() const
{
    return system_frame_theme();
}

}  // namespace kole::platform::win32
