#pragma once

#include "bridge/invoke.h"
#include "bridge/plugin.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kole::app {

class Application;

// Commands of the application itself (keys without "plugin:"). The release program
// has none; the test executable adds a few that drive the bridge from the shell side.
using ApplicationCommands
    = std::function<bool(Application& app, std::string_view key, bridge::InvokeRequest&, bridge::Responder&)>;

// The process entry's work: start-up, the event loop, shutdown. Returns only by
// ending the process: 0 after the last window has closed, 101 on any start-up or
// setup failure. `extra_plugins` come after the program's own (the test executable's).
[[noreturn]] void run(ApplicationCommands app_commands = {},
                      std::vector<std::shared_ptr<bridge::Plugin>> extra_plugins = {});

}  // namespace kole::app
