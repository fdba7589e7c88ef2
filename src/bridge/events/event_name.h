#pragma once

// Event names: what a page may listen for, and the names of the shell's own events.


#include <string>
#include <string_view>

namespace kole::bridge::events {

inline constexpr std::string_view invalid_event_name_reason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// ASCII letters, digits, "-", "/", ":" and "_" only. Names go into delivery scripts
// between quotes, so nothing else may pass.
bool is_valid_event_name(std::string_view name);

// The shell's own event names: the runtime's prefix and a suffix ("orvel://resize").
enum class BuiltinEvent {
    resize,
    move,
    close_requested,
    destroyed,
    focus,
    blur,
    scale_change,
    drag_enter,
    drag_over,
    drag_drop,
    drag_leave,
    theme_changed,
};

std::string builtin_event_name(BuiltinEvent event);

}  // namespace kole::bridge::events
