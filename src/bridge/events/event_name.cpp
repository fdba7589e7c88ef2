/*
 * Checks event names against a small ASCII alphabet and builds the shell's own names from a shared
 * prefix and a suffix per event.
 */
#include "bridge/events/event_name.h"

#include "config/naming.h"

#include <algorithm>

namespace kole::bridge::events {

bool is_valid_event_name(std::string_view name)
{
    // The explicit ranges keep the answer independent of the locale, which isalnum would not. An
    // empty name passes, because all_of holds when there is nothing to test.
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/'
            || c == ':' || c == '_';
    });
}

namespace {

std::string_view suffix(BuiltinEvent event)
{
    switch (event) {
    case BuiltinEvent::resize: return "resize";
    case BuiltinEvent::move: return "move";
    case BuiltinEvent::close_requested: return "close-requested";
    case BuiltinEvent::destroyed: return "destroyed";
    case BuiltinEvent::focus: return "focus";
    case BuiltinEvent::blur: return "blur";
    case BuiltinEvent::scale_change: return "scale-change";
    case BuiltinEvent::drag_enter: return "drag-enter";
    case BuiltinEvent::drag_over: return "drag-over";
    case BuiltinEvent::drag_drop: return "drag-drop";
    case BuiltinEvent::drag_leave: return "drag-leave";
    case BuiltinEvent::theme_changed: return "theme-changed";
    }
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // about an enumerator that lacks a suffix.
    return "";
}

}  // namespace

std::string builtin_event_name(BuiltinEvent event)
{
    return std::string(naming::event_prefix).append(suffix(event));
}

}  // namespace kole::bridge::events
