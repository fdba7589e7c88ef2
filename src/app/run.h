#pragma once

#include "bridge/invoke.h"

#include <functional>
#include <string_view>

namespace kole::app {

class Application;

// Commands of the application itself (keys without "plugin:"). The release program
// has none; the test executable adds a few that drive the bridge from the shell side.
using ApplicationCommands
    = std::function<bool(Application& app, std::string_view key, bridge::InvokeRequest&, bridge::Responder&)>;

// The process entry's work: start-up, the event loop, shutdown. Returns only by
// ending the process: 0 after the last window has closed, 101 on any start-up or
// setup failure.
[[noreturn]] void run(ApplicationCommands app_commands = {});

}  // namespace kole::app
