#pragma once

// What the notify command hands to toast delivery: only the parts of the page's
// options that a toast shows.

#include <optional>
#include <string>

namespace kole::platform {

struct ToastRequest {
    std::optional<std::string> title;
    std::optional<std::string> body;
    // The sound name exactly as the page gave it; matched case-sensitively.
    std::optional<std::string> sound;
};

}  // namespace kole::platform
