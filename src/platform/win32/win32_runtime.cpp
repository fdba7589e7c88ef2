#include "platform/win32/win32_runtime.h"

#include "platform/win32/dpi.h"
#include "platform/win32/error_text.h"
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
    // Clicks on the program's toasts in the notification centre come to this copy; a
    // start that handed over to a running copy has ended before here.
    runtime->m_toast_activator = std::make_unique<ToastActivatorRegistration>();

    auto dispatch = DispatchWindow::create();
    if (!dispatch)
        return dispatch.error();
    runtime->m_dispatch = std::move(dispatch).value();
    return runtime;
}

Win32Runtime::~Win32Runtime()
{
    m_dispatch.reset();
    m_toast_activator.reset();
    if (m_ole_initialized)
        OleUninitialize();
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
    m_dispatch->post(std::move(task));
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
