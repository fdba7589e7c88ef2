#pragma once

// The WebView2 web view inside the main window: a host child window covering the
// client area holds the controller; the runtime's events become the platform
// interface's callbacks, and requests to the shell's schemes its scheme requests.

#include "platform/platform.h"
#include "platform/win32/webview2_loader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kole::platform::win32 {

struct WebView2HostSetup {
    HWND parent = nullptr;                       // the main window
    // Kept by the web view: the library stays loaded while the runtime's objects live.
    std::shared_ptr<const EnvironmentFactory> factory;
    std::wstring language;                       // a locale name, "" for the runtime's choice
    // Queues work for the main thread; safe from any thread (the runtime's post()).
    std::function<void(std::function<void()>)> post;
    // Told before creation fails because the runtime could not be started or would not
    // take a registration, so the person sees why (the shell shows its dialog); optional.
    std::function<void(const std::string& reason)> on_runtime_failure;
    // Offered each key press before the page gets it, by virtual-key code; true when it
    // ran a menu item, and the page then never sees the key. Optional.
    std::function<bool(std::uint16_t virtual_key)> on_accelerator_key;
    // Told once the runtime's windows are in the host, and after the runtime adds
    // another (once it has set that one up): the shell puts its drop target on them.
    // Optional.
    std::function<void()> on_child_windows_changed;
};

class WebView2Host final : public WebView {
public:
    // Creates the environment and controller, pumping the main thread's messages
    // while each is pending, then registers settings, handlers and scripts and
    // navigates to the start address.
    static Result<std::unique_ptr<WebView2Host>> create(WebView2HostSetup setup, WebViewOptions options);
    ~WebView2Host() override;

    void evaluate_script(const std::string& script) override;
    void navigate(const std::string& url) override;
    std::string url() const override;
    void run_editing_command(EditingCommand command) override;
    bool page_responsive() const override;
    void destroy() override;

    HWND host_window() const;

    struct State;

private:
    explicit WebView2Host(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

// The user's default interface language as a locale name ("de-CH"), or "".
std::wstring user_interface_language();

}  // namespace kole::platform::win32
