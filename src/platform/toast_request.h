#pragma once

// What the notify command hands to toast delivery: the parts of the page's options
// that a toast shows, and what the shell needs to follow it afterwards.

#include <cstdint>
#include <optional>
#include <string>

namespace kole::platform {

struct ToastRequest {
    std::optional<std::string> title;
    std::optional<std::string> body;
    // The sound name exactly as the page gave it; matched case-sensitively.
    std::optional<std::string> sound;
    // The shell's number for this notification, which its events report.
    std::uint64_t id = 0;
    // A notification with the same tag from the same origin is replaced in place.
    // Empty: no tag.
    std::string tag {};
    std::string origin {};  // scheme://host[:port] of the page that sent it
    // The notification's image as a PNG file of the shell's own (UTF-8); empty: none.
    std::string icon_path {};
    // The page asked that it stay until the person acts on it.
    bool require_interaction = false;
    // A replacement for one of the same tag alerts again, as a new notification would.
    bool renotify = false;
};

}  // namespace kole::platform
