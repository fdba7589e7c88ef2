#pragma once

// The gate every page request passes before its command runs.

#include "base/result.h"
#include "base/url.h"
#include "bridge/acl/access_table.h"
#include "bridge/acl/permission_catalogue.h"
#include "bridge/acl/request_origin.h"
#include "bridge/scheme_registry.h"

#include <mutex>
#include <optional>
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

class AccessControlList {
public:
    AccessControlList(PermissionCatalogue catalogue, AccessTable table, Url base_url, platform::WebEngine engine);

    // Moves take a fresh mutex; a list is only moved before it is shared.
    AccessControlList(AccessControlList&& other) noexcept;
    AccessControlList& operator=(AccessControlList&&) = delete;

    const PermissionCatalogue& catalogue() const { return m_catalogue; }
    const AccessTable& table() const { return m_table; }

    RequestOrigin classify_origin(const Url& page_url, const bridge::SchemeRegistry& schemes) const;

    std::optional<std::vector<CommandGrant>> lookup_grants(std::string_view key, std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const RequestOrigin& origin) const;

    Authorization authorize_command(const CommandRequest& request, const bridge::SchemeRegistry& schemes) const;

private:
    PermissionCatalogue m_catalogue;
    AccessTable m_table;
    Url m_base_url;
    platform::WebEngine m_engine;
    mutable std::mutex m_mutex;
};

// Builds the compiled-in list for the hosted application at `base_url`: its remote
// grants match "https://" + the base URL's host. Local pages are told apart in the
// forms `engine` serves the shell's own schemes.
Result<AccessControlList> build_access_control_list(const Url& base_url, platform::WebEngine engine);

// The source text of the hosted application's origin pattern.
Result<std::string> hosted_origin_pattern_source(const Url& base_url);

}  // namespace kole::acl
