#pragma once

// What the access gate is asked about one request, and what it answers.

#include "base/url.h"
#include "bridge/acl/access_table.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kole::acl {

// What the gate needs to know about one request.
struct CommandRequest {
    std::string_view key;  // "plugin:window|title"
    const Url& page_url;
    std::string_view window_label;
    std::string_view webview_label;
};

// Where an allowed request goes: a command of a plugin set, or an application command.
struct PluginCommand {
    std::string set_name;  // may be empty
    std::string command_name;
    friend bool operator==(const PluginCommand&, const PluginCommand&) = default;
};
struct AppCommand {
    std::string key;
    friend bool operator==(const AppCommand&, const AppCommand&) = default;
};
using CommandTarget = std::variant<PluginCommand, AppCommand>;

struct Allowed {
    std::vector<CommandGrant> grants;  // travel with the request to the command
    CommandTarget target;
};
struct Refused {
    std::string message;  // "Command <key> not allowed by ACL"
};
using Authorization = std::variant<Allowed, Refused>;

// The answer for an allowed request that no command handles: "Command <name> not
// found", naming the plugin command alone, or the whole key of an application command.
std::string not_found_message(const CommandTarget& target);

}  // namespace kole::acl
