#pragma once

#include "platform/platform.h"

#include <atomic>

namespace kole::platform::gtk {

// The GTK main loop and the factory of GTK windows and WebKit web views.
class GtkRuntime final : public Runtime {
public:
    int run(std::function<void()> on_ready) override;
    void quit(int exit_code) override;
    void post(std::function<void()> task) override;
    // Whether the caller is the main thread, inside the running loop.
    static bool on_main_thread();
    bool can_run_in_order_now() const override;

    Result<std::unique_ptr<Window>> create_window(const config::WindowConfig& config,
                                                  WindowCallbacks callbacks) override;
    Result<std::unique_ptr<WebView>> create_webview(Window& window, WebViewOptions options) override;

    Theme system_theme() const override;
    Result<std::vector<Monitor>> monitors() const override;
    Result<std::optional<Monitor>> primary_monitor() const override;
    Result<CursorPosition> cursor_position() const override;

private:
    int m_exit_code = 0;
    std::atomic<int> m_waiting_tasks {0};
};

}  // namespace kole::platform::gtk
