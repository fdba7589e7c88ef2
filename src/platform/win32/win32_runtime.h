#pragma once

#include "platform/platform.h"
#include "platform/win32/dispatch_window.h"
#include "platform/win32/toast_activator.h"

namespace kole::platform::win32 {

// The Win32 message loop of the main thread. Work from other threads arrives through
// a dispatch window, which runs it in order.
class Win32Runtime final : public Runtime {
public:
    static Result<std::unique_ptr<Win32Runtime>> create();
    ~Win32Runtime() override;

    int run(std::function<void()> on_ready) override;
    void quit(int exit_code) override;
    void post(std::function<void()> task) override;

    Result<std::unique_ptr<Window>> create_window(const config::WindowConfig& config,
                                                  WindowCallbacks callbacks) override;
    Result<std::unique_ptr<WebView>> create_webview(Window& window, WebViewOptions options) override;

    Theme system_theme() const override;
    Result<std::vector<Monitor>> monitors() const override;
    Result<std::optional<Monitor>> primary_monitor() const override;
    Result<CursorPosition> cursor_position() const override;

private:
    Win32Runtime() = default;

    std::unique_ptr<DispatchWindow> m_dispatch;
    std::unique_ptr<ToastActivatorRegistration> m_toast_activator;
    int m_exit_code = 0;
    bool m_ole_initialized = false;
};

}  // namespace kole::platform::win32
