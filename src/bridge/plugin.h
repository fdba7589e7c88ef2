#pragma once

// A plugin: a named command set with an optional page script, an initialisation step,
// a run-event hook and a navigation hook. The built-in command sets, the channel-data
// set and the notification service are all plugins, kept in registration order.

#include "bridge/invoke.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kole::bridge {

struct RunEvent {
    enum class Kind { ready, exit_requested, exit, window_event, webview_event, other };
    RunEvent(Kind kind, std::string label = {}) : kind(kind), label(std::move(label)) {}

    Kind kind = Kind::other;
    std::string label;                 // window_event, webview_event
    // The native happening that a window_event or webview_event reports.
    std::optional<platform::WindowEvent> window_event;
    std::optional<platform::DragEvent> drag_event;
    std::optional<platform::PageLoad> page_load;
    std::optional<int> exit_code;      // exit_requested
    bool* prevent_exit = nullptr;      // exit_requested: set true to keep the loop alive
};

class Plugin {
public:
    virtual ~Plugin() = default;

    virtual std::string_view name() const = 0;

    // The script every new document runs, wrapped by the caller; none by default.
    virtual std::optional<std::string> initialization_script() const { return std::nullopt; }

    // Called once with the plugin's entry of the configuration's plugin map.
    virtual Result<void> initialize(const std::optional<nlohmann::json>& /*settings*/) { return {}; }

    virtual void on_event(const RunEvent& /*event*/) {}

    // Asked before each top-level navigation; false refuses it.
    virtual bool on_navigation(std::string_view /*url*/) { return true; }

    // Takes a request whose command name (the part after "|") this plugin handles, and
    // answers it through `responder`, now or later. Returns false, without touching
    // either argument, when it does not handle `command`.
    virtual bool handle_command(std::string_view /*command*/, InvokeRequest& /*request*/,
                                Responder& /*responder*/)
    {
        return false;
    }
};

}  // namespace kole::bridge
