#include "bridge/acl/permission_catalogue.h"

#include "bridge/acl/command_sets.h"

namespace kole::acl {

namespace {

    CommandSetManifest manifest_for(const CommandSetSource& set)
    {
        CommandSetManifest manifest;
        PermissionSet defaults { std::string(default_set_identifier), {}, {} };
        for (const std::string& command : set.default_commands)
            defaults.permissions.push_back(allow_identifier(command));
        manifest.default_permission_set = std::move(defaults);

        auto add_command = [&](const std::string& command) {
            Permission allow;
            allow.identifier = allow_identifier(command);
            allow.allowed_commands = { command };
            Permission deny;
            deny.identifier = deny_identifier(command);
            deny.denied_commands = { command };
            manifest.permissions.emplace(allow.identifier, std::move(allow));
            manifest.permissions.emplace(deny.identifier, std::move(deny));
        };
        for (const std::string& command : set.default_commands)
            add_command(command);
        for (const std::string& command : set.other_commands)
            add_command(command);
        return manifest;
    }

    bool resolve_into(const PermissionCatalogue& catalogue, std::string_view set_key, std::string_view identifier,
                      std::vector<ResolvedCommand>& out, int depth)
    {
        // Sets only nest one level deep; the bound guards against a cycle all the same.
        if (depth > 8)
            return false;
        auto manifest = catalogue.find(std::string(set_key));
        if (manifest == catalogue.end())
            return false;

        const PermissionSet* permission_set = nullptr;
        if (identifier == default_set_identifier && manifest->second.default_permission_set) {
            permission_set = &*manifest->second.default_permission_set;
        } else if (auto found = manifest->second.permission_sets.find(std::string(identifier));
                   found != manifest->second.permission_sets.end()) {
            permission_set = &found->second;
        }
        if (permission_set) {
            for (const std::string& entry : permission_set->permissions) {
                // A bare identifier belongs to this set; a reference names its own set.
                const std::size_t colon = entry.rfind(':');
                const bool ok = colon == std::string::npos
                    ? resolve_into(catalogue, set_key, entry, out, depth + 1)
                    : resolve_into(catalogue, std::string_view(entry).substr(0, colon),
                                   std::string_view(entry).substr(colon + 1), out, depth + 1);
                if (!ok)
                    return false;
            }
            return true;
        }

        auto permission = manifest->second.permissions.find(std::string(identifier));
        if (permission == manifest->second.permissions.end())
            return false;
        for (const std::string& command : permission->second.allowed_commands)
            out.push_back(ResolvedCommand { std::string(set_key), command });
        return true;
    }

}  // namespace

PermissionCatalogue build_permission_catalogue()
{
    PermissionCatalogue catalogue;
    for (const CommandSetSource& set : command_set_sources())
        catalogue.emplace(set_key(set), manifest_for(set));

    CommandSetManifest umbrella;
    umbrella.default_permission_set
        = PermissionSet { std::string(default_set_identifier), {}, umbrella_default_references() };
    catalogue.emplace(std::string(umbrella_set_key), std::move(umbrella));
    return catalogue;
}

std::optional<std::vector<ResolvedCommand>> resolve_allowed_commands(const PermissionCatalogue& catalogue,
                                                                     std::string_view reference)
{
    const std::size_t colon = reference.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::vector<ResolvedCommand> commands;
    if (!resolve_into(catalogue, reference.substr(0, colon), reference.substr(colon + 1), commands, 0))
        return std::nullopt;
    return commands;
}

}  // namespace kole::acl
