#pragma once

// One running copy per profile. Two web engines on one profile folder fight over its
// storage, so a later start hands over to the copy that is already running (which
// brings its window forward) and ends. The copies find each other by a name made
// from the identifier and the profile folder: copies on other profiles run side by
// side.

#include <filesystem>
#include <string>
#include <string_view>

namespace kole::window {

// 16 hex digits of a hash of the profile folder's own bytes (UTF-16 on Windows), the
// same in every build: what tells one profile's running copy from another's.
std::string profile_hash(const std::filesystem::path& profile_folder);

// A name valid both as a D-Bus well-known name and as a Windows object name:
// the identifier's elements, then "profile_" and a hash of the profile folder.
std::string instance_name(std::string_view identifier, const std::filesystem::path& profile_folder);

// The D-Bus object path of a well-known name ("a.b.c" -> "/a/b/c").
std::string instance_object_path(std::string_view instance_name);

// What a later start passes on, so that the running window may take the focus past
// the desktop's focus-stealing prevention.
struct StartupTokens {
    std::string activation_token;  // XDG_ACTIVATION_TOKEN (Wayland)
    std::string startup_id;        // DESKTOP_STARTUP_ID (X11)
};

enum class WindowSystem { x11, wayland };

// The token the running copy's window system understands; the other one when only
// that was given (a launcher may set either); empty when neither.
std::string token_for(const StartupTokens& tokens, WindowSystem system);

}  // namespace kole::window
