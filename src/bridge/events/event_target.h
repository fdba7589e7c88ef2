#pragma once

// Event targets and the filters that decide which listeners an event reaches.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kole::bridge::events {

// The page's form: {"kind": "Window", "label": "main"}, {"kind": "Any"}, ...
struct EventTarget {
    enum class Kind : std::uint8_t { any, any_label, app, window, webview, webview_window };

    Kind kind = Kind::any;
    std::string label;  // every kind but any and app

    bool operator==(const EventTarget&) const = default;
};

// Reads a target as the page sends it. The error is the reader's message, without
// the argument wrapping.
Result<EventTarget> read_event_target(const nlohmann::json& value);
nlohmann::json event_target_json(const EventTarget& target);

// Which listener targets an event reaches besides "Any" listeners, which every event
// reaches: a set of kinds, and the label they must carry when there is one.
class EventFilter {
public:
    // What emit_to aims at `target`; nullopt for an "Any" target, which is a plain emit.
    static std::optional<EventFilter> emit_to(const EventTarget& target);
    // The shell's window events: Window or WebviewWindow listeners of that window.
    static EventFilter window(std::string label);
    // The shell's drag events: Webview or WebviewWindow listeners of that web view.
    static EventFilter webview(std::string label);

    bool passes(const EventTarget& listener) const;

private:
    EventFilter(std::uint8_t kinds, std::optional<std::string> label)
        : m_kinds(kinds)
        , m_label(std::move(label))
    {
    }

    std::uint8_t m_kinds;  // bit per EventTarget::Kind
    std::optional<std::string> m_label;
};

}  // namespace kole::bridge::events
