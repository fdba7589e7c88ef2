#pragma once

// Where the desktop's notification server listens, and how long a notice stays up.
// Both the page's notifications and the download notices speak to it.

namespace kole::platform::gtk::freedesktop {

inline constexpr const char* notifications_name = "org.freedesktop.Notifications";
inline constexpr const char* notifications_path = "/org/freedesktop/Notifications";
inline constexpr const char* notifications_interface = "org.freedesktop.Notifications";
inline constexpr int notify_timeout_ms = 5000;

}  // namespace kole::platform::gtk::freedesktop
