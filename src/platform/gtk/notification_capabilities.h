#pragma once

// What the notification server says it can do (GetCapabilities).

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace kole::platform::gtk {

// Asks the server that owns the notifications name now, and waits for its answer;
// nothing when there is no server or it does not answer.
std::optional<std::vector<std::string>> notification_server_capabilities(GDBusConnection* bus);

}  // namespace kole::platform::gtk
