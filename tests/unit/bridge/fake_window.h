/*
 * Takes the place of the platform layer, so command sets can be driven with no real window.
 * FakeShell owns the three fakes and hands out a WindowHost whose callbacks reach back into it;
 * invoke() sends one command through a Plugin and collects what the responder was given. A test
 * sets the public fields, runs a command, then reads the fields to see what arrived. The host's
 * lambdas keep the shell's address, so the shell must stay in place and outlive the hosts it made.
 */
#pragma once

// A window, web view and runtime that only remember what they were told, for the
// window and menu command sets.

#include "bridge/commands/window_host.h"
#include "bridge/plugin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kole::test {

class FakeWindow final : public platform::Window {
public:
    void set_icon(const platform::Icon&) override {}
    std::string title() const override { return m_title; }
    // A scale other than 1 makes a mix-up of logical and physical units visible: 1600x1200
    // physical is 800x600 logical.
    double scale_factor() const override { return 2; }
    platform::PhysicalPosition inner_position() const override { return {10, 20}; }
    // Lies 2 left of and 24 above the inner position, and the sizes agree: 1604 is 1600 plus 2 on
    // each side, 1226 is 1200 plus 24 above and 2 below. The negative y shows up a lost sign.
    platform::PhysicalPosition outer_position() const override { return {8, -4}; }
    platform::PhysicalSize inner_size() const override { return {1600, 1200}; }
    platform::PhysicalSize outer_size() const override { return {1604, 1226}; }
    platform::WindowState state() const override { return m_state; }
    // Differs from the light system theme of FakeRuntime, so an answer tells which of the two was
    // asked.
    platform::Theme theme() const override { return platform::Theme::dark; }
    void set_maximized(bool maximized) override { m_state.maximized = maximized; ++m_maximize_calls; }
    std::optional<platform::Monitor> current_monitor() const override { return std::nullopt; }
    void perform(platform::WindowAction action, const std::string&, const std::string&) override
    {
        // Keeps the action in call order; the two strings are dropped and cannot be checked.
        m_actions.push_back(action);
    }
    Result<void> set_menu_bar(std::optional<std::vector<platform::MenuEntry>> entries,
                              platform::MenuActivated activated) override
    {
        m_menu_bar = std::move(entries);
        m_activated = std::move(activated);
        return {};
    }
    Result<void> popup_menu(std::vector<platform::MenuEntry> entries, std::optional<platform::PhysicalPosition> at,
                            platform::MenuActivated activated) override
    {
        m_popup = std::move(entries);
        m_popup_at = at;
        m_activated = std::move(activated);
        return {};
    }
    void bring_to_front(const std::string& activation_token) override
    {
        m_brought_to_front.push_back(activation_token);
    }
    void destroy() override {}

    std::string m_title = "KOLE-CRM";
    std::vector<std::string> m_brought_to_front;
    platform::WindowState m_state;
    // Counts calls, not changes, so setting the same value twice gives 2.
    int m_maximize_calls = 0;
    std::vector<platform::WindowAction> m_actions;
    // Starts as nullopt, which is also what a call without entries stores; an empty vector stays
    // distinct from both.
    std::optional<std::vector<platform::MenuEntry>> m_menu_bar;
    std::vector<platform::MenuEntry> m_popup;
    std::optional<platform::PhysicalPosition> m_popup_at;
    // Shared by the menu bar and the popup: the later call replaces the earlier callback. A test
    // calls it to play the user's choice.
    platform::MenuActivated m_activated;
};

class FakeWebView final : public platform::WebView {
public:
    void evaluate_script(const std::string&) override {}
    void navigate(const std::string&) override {}
    std::string url() const override { return {}; }
    void run_editing_command(platform::EditingCommand command) override { m_commands.push_back(command); }
    void destroy() override {}

    std::vector<platform::EditingCommand> m_commands;
};

class FakeRuntime final : public platform::Runtime {
public:
    int run(std::function<void()>) override { return 0; }
    void quit(int) override {}
    // Runs the task inline, so posted work is done when post() returns.
    void post(std::function<void()> task) override { task(); }
    Result<std::unique_ptr<platform::Window>> create_window(const config::WindowConfig&,
                                                            platform::WindowCallbacks) override
    {
        return Error("not here");
    }
    Result<std::unique_ptr<platform::WebView>> create_webview(platform::Window&, platform::WebViewOptions) override
    {
        return Error("not here");
    }
    platform::Theme system_theme() const override { return platform::Theme::light; }
    Result<std::vector<platform::Monitor>> monitors() const override { return m_monitors; }
    Result<std::optional<platform::Monitor>> primary_monitor() const override
    {
        // The first monitor counts as primary. An empty list is a success holding nullopt, not an
        // error.
        return m_monitors.empty() ? std::nullopt : std::optional(m_monitors.front());
    }
    Result<platform::CursorPosition> cursor_position() const override { return platform::CursorPosition {1.5, 2.25}; }

    std::vector<platform::Monitor> m_monitors;
};

// One "main" window with its web view; records evaluated scripts and exit requests.
struct FakeShell {
    FakeWindow window;
    FakeWebView webview;
    FakeRuntime runtime;
    std::vector<std::pair<std::string, std::string>> evaluated;
    int exit_requests = 0;

    bridge::WindowHost host()
    {
        bridge::WindowHost host;
        host.labels = [] { return std::vector<std::string> {"main"}; };
        // A label other than "main" gives null, which lets a test name a window that does not
        // exist.
        host.window = [this](const std::string& label) -> platform::Window* {
            return label == "main" ? &window : nullptr;
        };
        host.webview = [this](const std::string& label) -> platform::WebView* {
            return label == "main" ? &webview : nullptr;
        };
        host.runtime = [this] { return &runtime; };
        // Scripts land in evaluated through this callback; FakeWebView::evaluate_script records
        // nothing.
        host.deliver = [this](const bridge::PageDocument& to, std::string script) {
            evaluated.emplace_back(to.webview_label, std::move(script));
        };
        host.request_exit = [this] { ++exit_requests; };
        return host;
    }
};

// One call of a command set from the main window's page, and what it answered.
struct Answer {
    bool handled = false;
    bool ok = false;
    bridge::Json value;
};

// The responder writes into a local by reference, so the set has to answer before handle_command
// returns. An unhandled command leaves ok false and value at its default.
inline Answer invoke(bridge::Plugin& set, std::string_view command, bridge::Json args)
{
    bridge::InvokeRequest request;
    request.window_label = "main";
    request.webview_label = "main";
    request.body = std::move(args);
    Answer answer;
    bridge::Responder responder = [&answer](bridge::InvokeResponse response) {
        // An answer that is neither JSON nor a failure matches no branch and leaves ok false,
        // though handled may be true.
        if (auto* json = std::get_if<bridge::InvokeOkJson>(&response)) {
            answer.ok = true;
            answer.value = bridge::Json::parse(json->json);
        } else if (auto* failed = std::get_if<bridge::InvokeFailure>(&response)) {
            answer.value = failed->value;
        }
    };
    answer.handled = set.handle_command(command, request, responder);
    return answer;
}

}  // namespace kole::test
