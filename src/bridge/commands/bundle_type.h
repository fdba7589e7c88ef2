#pragma once

// The package format the installer step stamped into this executable.

#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

// "deb", "rpm", "appimage", "msi" or "nsis" for a stamped marker text; nothing for
// any other text, the unstamped form included.
std::optional<std::string> bundle_type_of(std::string_view marker);

// The format stamped into the running executable.
std::optional<std::string> bundle_type();

}  // namespace kole::bridge
