#pragma once

// The one source from which the permission catalogue and the access table are
// generated: every command set with its commands, the umbrella "core" entry, and the
// application's capability (which default sets it grants, and to which windows).

#include <string>
#include <string_view>
#include <vector>

namespace kole::acl {

enum class SetKind { built_in, plugin };

struct CommandSetSource {
    SetKind kind = SetKind::built_in;
    std::string name;                           // "window", "notification"
    std::vector<std::string> default_commands;  // in the order of the default set
    std::vector<std::string> other_commands;
};

// Built-in sets are keyed "core:" + name in the catalogue; plugin sets by their name.
std::string set_key(const CommandSetSource& set);

// Every command set the catalogue knows, built-in sets first.
const std::vector<CommandSetSource>& command_set_sources();

// The umbrella entry that only groups the built-in default sets.
inline constexpr std::string_view umbrella_set_key = "core";
const std::vector<std::string>& umbrella_default_references();

// The identifier of every set's default permission set.
inline constexpr std::string_view default_set_identifier = "default";

// The capability: the permission references it grants, and the window it grants
// them to, for local pages and for the hosted application's origin alike.
const std::vector<std::string>& granted_permission_references();
inline constexpr std::string_view granted_window = "main";

// "allow-" / "deny-" + the command name with "-" for "_".
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

}  // namespace kole::acl
