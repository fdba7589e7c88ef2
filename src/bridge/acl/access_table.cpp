#include "bridge/acl/access_table.h"

#include "base/glob.h"
#include "bridge/acl/command_sets.h"

#include <algorithm>

namespace kole::acl {

namespace {

    constexpr std::string_view plugin_prefix = "plugin:";

    // "core:window" names the set "window"; a plugin set key is its name.
    std::string_view set_name_of(std::string_view set_key)
    {
        const std::string core_prefix = std::string(umbrella_set_key) + ":";
        if (set_key.starts_with(core_prefix))
            set_key.remove_prefix(core_prefix.size());
        return set_key;
    }

    bool any_matches(const std::vector<std::string>& patterns, std::string_view label)
    {
        return std::any_of(patterns.begin(), patterns.end(),
                           [label](const std::string& pattern) { return glob_match(pattern, label); });
    }

}  // namespace

bool context_matches(const GrantContext& context, const RequestOrigin& origin)
{
    if (std::holds_alternative<LocalContext>(context))
        return std::holds_alternative<LocalOrigin>(origin);
    const auto* remote = std::get_if<RemoteOrigin>(&origin);
    return remote && std::get<RemoteContext>(context).origin.matches(remote->url);
}

std::string command_key(std::string_view set_name, std::string_view command)
{
    std::string key;
    key.reserve(plugin_prefix.size() + set_name.size() + 1 + command.size());
    key += plugin_prefix;
    key += set_name;
    key += '|';
    key += command;
    return key;
}

Result<AccessTable> build_access_table(const PermissionCatalogue& catalogue, const OriginPattern& hosted_origin)
{
    AccessTable table;
    const std::vector<std::string> windows = { std::string(granted_window) };
    for (const std::string& reference : granted_permission_references()) {
        auto commands = resolve_allowed_commands(catalogue, reference);
        if (!commands)
            return Error("the capability grants an unknown permission: " + reference);
        for (const ResolvedCommand& resolved : *commands) {
            auto& grants = table.allowed[command_key(set_name_of(resolved.set_key), resolved.command)];
            if (!grants.empty())
                continue;
            grants.push_back(CommandGrant { LocalContext {}, windows, {}, std::nullopt });
            grants.push_back(CommandGrant { RemoteContext { hosted_origin.detached_copy() }, windows, {}, std::nullopt });
        }
    }
    return table;
}

std::optional<std::vector<CommandGrant>> lookup_grants(const AccessTable& table, std::string_view key,
                                                       std::string_view window_label,
                                                       std::string_view webview_label, const RequestOrigin& origin)
{
    // A denial wins for its context whatever the labels.
    if (auto denied = table.denied.find(key); denied != table.denied.end()) {
        bool applies = std::any_of(denied->second.begin(), denied->second.end(),
                                   [&](const CommandGrant& grant) { return context_matches(grant.context, origin); });
        if (applies)
            return std::nullopt;
    }
    auto allowed = table.allowed.find(key);
    if (allowed == table.allowed.end())
        return std::nullopt;

    std::vector<CommandGrant> kept;
    for (const CommandGrant& grant : allowed->second) {
        if (!context_matches(grant.context, origin))
            continue;
        if (any_matches(grant.webview_patterns, webview_label) || any_matches(grant.window_patterns, window_label))
            kept.push_back(grant);
    }
    if (kept.empty())
        return std::nullopt;
    return kept;
}

}  // namespace kole::acl
