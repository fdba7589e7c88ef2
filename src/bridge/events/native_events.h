#pragma once

// The shell's own events: native window and drag happenings, reported to the pages
// under their built-in names, and the close request that a page may veto.

#include "bridge/events/event_bus.h"
#include "platform/platform.h"

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kole::bridge::events {

// A built-in event: its name and payload.
struct NativeEvent {
    std::string name;
    nlohmann::json payload;
};

// A window event that reports a drag, in the web view's form; nullopt for the rest.
std::optional<platform::DragEvent> as_drag_event(const platform::WindowEvent& event);

NativeEvent native_event(const platform::WindowEvent& event);
NativeEvent native_event(const platform::DragEvent& event);

// Window events reach "Any" listeners and those of the window itself.
void emit_window_event(EventBus& bus, const std::string& window_label, const platform::WindowEvent& event);
// Drag events reach "Any" listeners and those of the web view itself.
void emit_drag_event(EventBus& bus, const std::string& webview_label, const platform::DragEvent& event);

// Whether the window's page still answers.
enum class PageState { responsive, unresponsive };

// The user asked to close the window. A responsive page listening for the close request
// on this window decides itself and the window stays open; otherwise it closes. The
// pages hear of the request either way.
platform::CloseDecision request_close(EventBus& bus, const std::string& window_label, PageState page);

}  // namespace kole::bridge::events
