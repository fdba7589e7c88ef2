#pragma once

// The permission catalogue: for every command set, one allow and one deny permission
// per command and a default permission set. It is carried beside the access table
// for reference; requests are decided by the table alone.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::acl {

struct Permission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::uint64_t> version;
    std::optional<std::string> description;
    std::optional<std::vector<nlohmann::json>> scope_allow;
    std::optional<std::vector<nlohmann::json>> scope_deny;
    std::optional<std::vector<std::string>> platforms;
};

// `permissions` holds identifiers of the same set or references ("core:app:default")
// to other sets.
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;
};

struct CommandSetManifest {
    std::optional<PermissionSet> default_permission_set;
    std::map<std::string, Permission> permissions;
    std::map<std::string, PermissionSet> permission_sets;
    std::optional<nlohmann::json> global_scope_schema;
};

// Keyed by set key ("core:window", "notification", "core"), in byte order.
using PermissionCatalogue = std::map<std::string, CommandSetManifest>;

PermissionCatalogue build_permission_catalogue();

// The permission a reference ("core:window:default", "notification:allow-notify")
// names, resolved to the commands it allows, in order. References inside permission
// sets are followed. Returns nothing when some name is unknown.
struct ResolvedCommand {
    std::string set_key;
    std::string command;
};
std::optional<std::vector<ResolvedCommand>> resolve_allowed_commands(const PermissionCatalogue& catalogue,
                                                                     std::string_view reference);

}  // namespace kole::acl
