#include "bridge/acl/access_control_list.h"
#include "bridge/acl/command_sets.h"
#include "config/naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kole::acl;
namespace naming = kole::naming;

std::string runtime_command(std::string_view suffix) { return std::string(naming::runtime_name) + std::string(suffix); }

const PermissionCatalogue& catalogue()
{
    static const PermissionCatalogue instance = build_permission_catalogue();
    return instance;
}

std::vector<std::string> default_list(const std::string& set_key)
{
    const auto& manifest = catalogue().at(set_key);
    return manifest.default_permission_set ? manifest.default_permission_set->permissions : std::vector<std::string> {};
}

TEST(AclCatalogue, HasElevenEntriesInByteOrder)
{
    std::vector<std::string> keys;
    for (const auto& [key, manifest] : catalogue())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                                "core:resources", "core:tray", "core:webview", "core:window",
                                                "notification" }));
}

TEST(AclCatalogue, HoldsAnAllowAndADenyPermissionPerCommand)
{
    const std::vector<std::pair<std::string, std::size_t>> commands_per_set = {
        { "core", 0 }, { "core:app", 15 }, { "core:event", 4 }, { "core:image", 5 }, { "core:menu", 22 },
        { "core:path", 8 }, { "core:resources", 1 }, { "core:tray", 12 }, { "core:webview", 18 },
        { "core:window", 78 }, { "notification", 17 },
    };
    std::size_t total = 0;
    for (const auto& [key, commands] : commands_per_set) {
        const CommandSetManifest& manifest = catalogue().at(key);
        EXPECT_EQ(manifest.permissions.size(), 2 * commands) << key;
        EXPECT_TRUE(manifest.permission_sets.empty()) << key;
        EXPECT_FALSE(manifest.global_scope_schema.has_value()) << key;
        ASSERT_TRUE(manifest.default_permission_set.has_value()) << key;
        EXPECT_EQ(manifest.default_permission_set->identifier, "default");
        EXPECT_EQ(manifest.default_permission_set->description, "");
        total += manifest.permissions.size();

        for (const auto& [identifier, permission] : manifest.permissions) {
            EXPECT_EQ(identifier, permission.identifier);
            EXPECT_FALSE(permission.version || permission.description || permission.scope_allow
                         || permission.scope_deny || permission.platforms)
                << identifier;
            const bool allow = identifier.starts_with("allow-");
            const auto& listed = allow ? permission.allowed_commands : permission.denied_commands;
            const auto& other = allow ? permission.denied_commands : permission.allowed_commands;
            ASSERT_EQ(listed.size(), 1u) << identifier;
            EXPECT_TRUE(other.empty()) << identifier;
            EXPECT_EQ(allow ? allow_identifier(listed[0]) : deny_identifier(listed[0]), identifier);
        }
    }
    EXPECT_EQ(total, 360u);
}

TEST(AclCatalogue, SpellsIdentifiersWithDashes)
{
    const auto& window = catalogue().at("core:window").permissions;
    ASSERT_TRUE(window.contains("allow-inner-size"));
    EXPECT_EQ(window.at("allow-inner-size").allowed_commands, std::vector<std::string> { "inner_size" });
    EXPECT_EQ(window.at("deny-set-visible-on-all-workspaces").denied_commands,
              std::vector<std::string> { "set_visible_on_all_workspaces" });
    const auto& app = catalogue().at("core:app").permissions;
    ASSERT_TRUE(app.contains("allow-" + runtime_command("-version")));
    EXPECT_EQ(app.at("allow-" + runtime_command("-version")).allowed_commands,
              std::vector<std::string> { runtime_command("_version") });
    EXPECT_TRUE(catalogue().at("notification").permissions.contains("deny-is-permission-granted"));
    EXPECT_TRUE(catalogue().at("core:webview").permissions.contains("allow-set-webview-background-color"));
}

TEST(AclCatalogue, KeepsTheDefaultListsInTheirOrder)
{
    EXPECT_EQ(default_list("core"),
              (std::vector<std::string> { "core:path:default", "core:event:default", "core:window:default",
                                          "core:webview:default", "core:app:default", "core:image:default",
                                          "core:resources:default", "core:menu:default", "core:tray:default" }));
    EXPECT_EQ(default_list("core:app"),
              (std::vector<std::string> { "allow-version", "allow-name", "allow-" + runtime_command("-version"),
                                          "allow-identifier", "allow-bundle-type", "allow-register-listener",
                                          "allow-remove-listener", "allow-supports-multiple-windows" }));
    EXPECT_EQ(default_list("core:event"),
              (std::vector<std::string> { "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to" }));
    EXPECT_EQ(default_list("core:webview"),
              (std::vector<std::string> { "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                          "allow-internal-toggle-devtools" }));
    EXPECT_EQ(default_list("core:resources"), std::vector<std::string> { "allow-close" });
    EXPECT_EQ(default_list("notification"),
              (std::vector<std::string> { "allow-is-permission-granted", "allow-request-permission", "allow-notify",
                                          "allow-register-action-types", "allow-register-listener", "allow-cancel",
                                          "allow-get-pending", "allow-remove-active", "allow-get-active",
                                          "allow-check-permissions", "allow-show", "allow-batch",
                                          "allow-list-channels", "allow-delete-channel", "allow-create-channel",
                                          "allow-permission-state", "allow-set-app-badge" }));
    const auto window = default_list("core:window");
    ASSERT_EQ(window.size(), 28u);
    EXPECT_EQ(window.front(), "allow-get-all-windows");
    EXPECT_EQ(window[17], "allow-title");
    EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
    EXPECT_EQ(default_list("core:menu").size(), 22u);
    EXPECT_EQ(default_list("core:menu")[17], "allow-set-as-windows-menu-for-nsapp");
    EXPECT_EQ(default_list("core:tray").size(), 12u);
    EXPECT_EQ(default_list("core:tray").back(), "allow-set-show-menu-on-left-click");
    EXPECT_EQ(default_list("core:path").front(), "allow-resolve-directory");
    EXPECT_EQ(default_list("core:image").size(), 5u);
}

TEST(AclCatalogue, EveryDefaultEntryNamesAnAllowPermissionOfItsSet)
{
    for (const auto& [key, manifest] : catalogue()) {
        if (key == "core")
            continue;
        for (const std::string& identifier : manifest.default_permission_set->permissions) {
            ASSERT_TRUE(manifest.permissions.contains(identifier)) << key << " " << identifier;
            EXPECT_TRUE(identifier.starts_with("allow-"));
        }
    }
}

TEST(AclCatalogue, ResolvesTheUmbrellaSetThroughItsReferences)
{
    auto commands = resolve_allowed_commands(catalogue(), "core:default");
    ASSERT_TRUE(commands.has_value());
    // Every built-in default set: 28 + 8 + 4 + 4 + 8 + 5 + 1 + 22 + 12.
    EXPECT_EQ(commands->size(), 92u);
    EXPECT_EQ(commands->front().set_key, "core:path");
    EXPECT_EQ(commands->front().command, "resolve_directory");
    EXPECT_FALSE(resolve_allowed_commands(catalogue(), "core:nothing:default").has_value());
    EXPECT_FALSE(resolve_allowed_commands(catalogue(), "core:window:allow-nothing").has_value());
}

class AclTableContents : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto base = kole::Url::parse(naming::frontend_url);
        ASSERT_TRUE(base.ok());
        auto built = build_access_control_list(*base, kole::platform::WebEngine::webview2);
        ASSERT_TRUE(built.ok()) << built.error().message();
        s_acl = new AccessControlList(std::move(built.value()));
    }
    static void TearDownTestSuite()
    {
        delete s_acl;
        s_acl = nullptr;
    }
    static const AccessTable& table() { return s_acl->table(); }

    static AccessControlList* s_acl;
};

AccessControlList* AclTableContents::s_acl = nullptr;

TEST_F(AclTableContents, OriginPatternComesFromTheBaseUrlHost)
{
    auto base = kole::Url::parse(naming::frontend_url);
    ASSERT_TRUE(base.ok());
    auto source = hosted_origin_pattern_source(*base);
    ASSERT_TRUE(source.ok());
    EXPECT_EQ(*source, naming::remote_origin_pattern);

    auto loopback = kole::Url::parse("http://127.0.0.1:8123/app/");
    ASSERT_TRUE(loopback.ok());
    EXPECT_EQ(hosted_origin_pattern_source(*loopback).value(), "https://127.0.0.1");
    EXPECT_FALSE(hosted_origin_pattern_source(kole::Url::parse("data:text/plain,x").value()).ok());
}

TEST_F(AclTableContents, AllowsExactlyTheGrantedDefaultSets)
{
    std::vector<std::string> keys;
    for (const auto& [key, grants] : table().allowed)
        keys.push_back(key);
    const std::string runtime_version = "plugin:app|" + runtime_command("_version");
    const std::vector<std::string> expected = {
        "plugin:app|bundle_type", "plugin:app|identifier", "plugin:app|name", runtime_version,
        "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:app|supports_multiple_windows",
        "plugin:app|version", "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
        "plugin:event|unlisten", "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get",
        "plugin:menu|insert", "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items",
        "plugin:menu|new", "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at",
        "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp",
        "plugin:menu|set_as_window_menu", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked",
        "plugin:menu|set_enabled", "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
        "plugin:notification|batch", "plugin:notification|cancel", "plugin:notification|check_permissions",
        "plugin:notification|create_channel", "plugin:notification|delete_channel", "plugin:notification|get_active",
        "plugin:notification|get_pending", "plugin:notification|is_permission_granted",
        "plugin:notification|list_channels", "plugin:notification|notify", "plugin:notification|permission_state",
        "plugin:notification|register_action_types", "plugin:notification|register_listener",
        "plugin:notification|remove_active", "plugin:notification|request_permission", "plugin:notification|set_app_badge",
        "plugin:notification|show",
        "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
        "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
        "plugin:resources|close", "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id",
        "plugin:tray|set_icon", "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
        "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path",
        "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible", "plugin:window|activity_name",
        "plugin:window|available_monitors", "plugin:window|current_monitor", "plugin:window|cursor_position",
        "plugin:window|get_all_windows", "plugin:window|inner_position", "plugin:window|inner_size",
        "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top", "plugin:window|is_closable",
        "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
        "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
        "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
        "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
        "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
        "plugin:window|scene_identifier", "plugin:window|theme", "plugin:window|title",
    };
    EXPECT_EQ(keys.size(), 100u);
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(table().denied.empty());
    EXPECT_TRUE(table().command_scopes.empty());
    EXPECT_TRUE(table().global_scopes.empty());
    EXPECT_FALSE(table().app_commands_checked);
}

TEST_F(AclTableContents, GrantsEachKeyLocallyAndToTheHostedOrigin)
{
    const std::vector<std::string> main_window = { "main" };
    for (const auto& [key, grants] : table().allowed) {
        ASSERT_EQ(grants.size(), 2u) << key;
        EXPECT_TRUE(std::holds_alternative<LocalContext>(grants[0].context)) << key;
        ASSERT_TRUE(std::holds_alternative<RemoteContext>(grants[1].context)) << key;
        EXPECT_EQ(std::get<RemoteContext>(grants[1].context).origin.source(), naming::remote_origin_pattern);
        for (const CommandGrant& grant : grants) {
            EXPECT_EQ(grant.window_patterns, main_window) << key;
            EXPECT_TRUE(grant.webview_patterns.empty()) << key;
            EXPECT_FALSE(grant.scope_id.has_value()) << key;
        }
    }
}

TEST_F(AclTableContents, CopiesOfAGrantShareItsCompiledPattern)
{
    const auto& grants = table().allowed.at("plugin:window|title");
    const CommandGrant copy = grants[1];
    EXPECT_EQ(&std::get<RemoteContext>(copy.context).origin.pattern(),
              &std::get<RemoteContext>(grants[1].context).origin.pattern());
    // Each key compiled its own copy.
    const auto& other = table().allowed.at("plugin:window|theme");
    EXPECT_NE(&std::get<RemoteContext>(other[1].context).origin.pattern(),
              &std::get<RemoteContext>(grants[1].context).origin.pattern());
}

}  // namespace
