#include "bridge/acl/access_control_list.h"

#include "config/naming.h"

namespace kole::acl {

namespace {

    constexpr std::string_view plugin_prefix = "plugin:";

    CommandTarget target_of(std::string_view key)
    {
        if (!key.starts_with(plugin_prefix))
            return AppCommand { std::string(key) };
        std::string_view rest = key.substr(plugin_prefix.size());
        const std::size_t bar = rest.find('|');
        if (bar == std::string_view::npos)
            return PluginCommand { std::string(rest), std::string() };
        std::string_view command = rest.substr(bar + 1);
        command = command.substr(0, command.find('|'));
        return PluginCommand { std::string(rest.substr(0, bar)), std::string(command) };
    }

}  // namespace

std::string not_found_message(const CommandTarget& target)
{
    if (const auto* plugin = std::get_if<PluginCommand>(&target))
        return "Command " + plugin->command_name + " not found";
    return "Command " + std::get<AppCommand>(target).key + " not found";
}

AccessControlList::AccessControlList(PermissionCatalogue catalogue, AccessTable table, Url base_url,
                                     platform::WebEngine engine)
    : m_catalogue(std::move(catalogue))
    , m_table(std::move(table))
    , m_base_url(std::move(base_url))
    , m_engine(engine)
{
}

AccessControlList::AccessControlList(AccessControlList&& other) noexcept
    : m_catalogue(std::move(other.m_catalogue))
    , m_table(std::move(other.m_table))
    , m_base_url(std::move(other.m_base_url))
    , m_engine(other.m_engine)
{
}

RequestOrigin AccessControlList::classify_origin(const Url& page_url, const bridge::SchemeRegistry& schemes) const
{
    return acl::classify_origin(page_url, m_base_url, m_engine, schemes);
}

std::optional<std::vector<CommandGrant>> AccessControlList::lookup_grants(std::string_view key,
                                                                          std::string_view window_label,
                                                                          std::string_view webview_label,
                                                                          const RequestOrigin& origin) const
{
    std::lock_guard lock(m_mutex);
    return acl::lookup_grants(m_table, key, window_label, webview_label, origin);
}

Authorization AccessControlList::authorize_command(const CommandRequest& request,
                                                   const bridge::SchemeRegistry& schemes) const
{
    // Classified before locking: the scheme registry has a lock of its own, and the
    // two are never held together.
    const RequestOrigin origin = classify_origin(request.page_url, schemes);

    std::optional<std::vector<CommandGrant>> grants;
    bool app_commands_checked = false;
    {
        std::lock_guard lock(m_mutex);
        grants = acl::lookup_grants(m_table, request.key, request.window_label, request.webview_label, origin);
        app_commands_checked = m_table.app_commands_checked;
    }

    CommandTarget target = target_of(request.key);
    const bool app_command = std::holds_alternative<AppCommand>(target);
    const bool allowed = (app_command && std::holds_alternative<LocalOrigin>(origin) && !app_commands_checked)
        || request.key == naming::channel_fetch_key || grants.has_value();
    if (!allowed)
        return Refused { "Command " + std::string(request.key) + " not allowed by ACL" };
    return Allowed { grants ? std::move(*grants) : std::vector<CommandGrant> {}, std::move(target) };
}

std::shared_ptr<const Authorization> AccessControlList::decide(const CommandRequest& request,
                                                              const bridge::SchemeRegistry& schemes) const
{
    const DecisionKey key { request.key, request.window_label, request.webview_label, request.page_url.href() };
    // Read before locking, as the registry has a lock of its own.
    const std::uint64_t schemes_stamp = schemes.stamp();
    {
        std::lock_guard lock(m_mutex);
        if (auto known = m_decisions.find(key, schemes_stamp))
            return known;
    }
    auto decision = std::make_shared<const Authorization>(authorize_command(request, schemes));
    std::lock_guard lock(m_mutex);
    m_decisions.remember(key, schemes_stamp, decision);
    return decision;
}

Result<std::string> hosted_origin_pattern_source(const Url& base_url)
{
    if (!base_url.has_host() || base_url.host().empty())
        return Error("the base URL " + base_url.href() + " has no host for the origin pattern");
    return "https://" + base_url.host();
}

Result<AccessControlList> build_access_control_list(const Url& base_url, platform::WebEngine engine)
{
    auto source = hosted_origin_pattern_source(base_url);
    if (!source)
        return source.error();
    auto origin = OriginPattern::compile(*source);
    if (!origin)
        return origin.error().with_context("the hosted application's origin pattern: ");
    PermissionCatalogue catalogue = build_permission_catalogue();
    auto table = build_access_table(catalogue, *origin);
    if (!table)
        return table.error();
    return AccessControlList(std::move(catalogue), std::move(table.value()), base_url, engine);
}

}  // namespace kole::acl
