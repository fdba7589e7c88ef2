#pragma once

// What the notification server says it can do (GetCapabilities).

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace kole::platform::gtk {

struct ServerCapabilities {
    std::string owner;  // the unique name of the connection that answered
    std::vector<std::string> capabilities;
};

// Asks the server that owns the notifications name now, and waits for its answer (at
// most the notification timeout); nothing when there is no server, it answers with an
// error, or it does not answer in time.
std::optional<ServerCapabilities> notification_server_capabilities(GDBusConnection* bus);

}  // namespace kole::platform::gtk
