#pragma once

// The access table: for each allowed command key, the contexts and window labels in
// which it may run. It is the resolved form of the application's capability.

#include "base/result.h"
#include "bridge/acl/origin_pattern.h"
#include "bridge/acl/permission_catalogue.h"
#include "bridge/acl/request_origin.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::acl {

// Grants for the shell's own pages, or for pages whose URL matches an origin pattern.
struct LocalContext { };
struct RemoteContext {
    OriginPattern origin;
};
using GrantContext = std::variant<LocalContext, RemoteContext>;

bool context_matches(const GrantContext& context, const RequestOrigin& origin);

struct CommandGrant {
    GrantContext context;
    std::vector<std::string> window_patterns;   // wildcard patterns for the window label
    std::vector<std::string> webview_patterns;  // wildcard patterns for the web view label
    std::optional<std::uint64_t> scope_id;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct AccessTable {
    GrantMap allowed;
    GrantMap denied;
    std::map<std::uint64_t, nlohmann::json> command_scopes;
    std::map<std::string, nlohmann::json> global_scopes;
    // While false, application commands from local pages are not checked.
    bool app_commands_checked = false;
};

// The command key of a command of a set: "plugin:" + set name + "|" + command.
std::string command_key(std::string_view set_name, std::string_view command);

// Grants every command of the capability's permission sets to its window, once for
// local pages and once for pages matching `hosted_origin`.
Result<AccessTable> build_access_table(const PermissionCatalogue& catalogue, const OriginPattern& hosted_origin);

// The grants that let `key` run for these labels and origin; nothing when none does
// or when a denial for the origin exists.
std::optional<std::vector<CommandGrant>> lookup_grants(const AccessTable& table, std::string_view key,
                                                       std::string_view window_label,
                                                       std::string_view webview_label, const RequestOrigin& origin);

}  // namespace kole::acl
