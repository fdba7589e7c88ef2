#include "config/app_context.h"
#include "config/default_icon.h"

#include <gtest/gtest.h>

namespace {

using namespace kole;
using namespace kole::config;

const AppContext& context()
{
    static const AppContext built = build_app_context(platform::WebEngine::webview2).value();
    return built;
}

TEST(AppContext, HoldsTheCompiledInIdentityAndOneMainWindow)
{
    const auto& config = context().config;
    EXPECT_EQ(config.product_name, "KOLE-CRM");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "co.lumeqra.crm");
    EXPECT_FALSE(config.expose_global_api);
    EXPECT_TRUE(config.plugins.empty());
    EXPECT_EQ(config.security.bridge_pattern, BridgePattern::brownfield);
    EXPECT_FALSE(config.security.freeze_prototype);

    ASSERT_EQ(config.windows.size(), 1u);
    const auto& window = config.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_TRUE(window.create);
    EXPECT_EQ(window.title, "KOLE-CRM");
    EXPECT_EQ(window.width, 1024.0);
    EXPECT_EQ(window.height, 768.0);
    EXPECT_EQ(window.url.kind, WebviewUrl::Kind::app_path);
    EXPECT_EQ(window.url.value, "index.html");
    EXPECT_FALSE(window.user_agent.has_value());  // absent, not empty: the engine's own applies
    EXPECT_FALSE(window.devtools.has_value());
    EXPECT_FALSE(window.zoom_hotkeys_enabled);
    EXPECT_TRUE(window.drag_drop_enabled);
    EXPECT_FALSE(window.data_directory.has_value());

    const auto& package = context().package;
    EXPECT_EQ(package.name, "KOLE-CRM");
    EXPECT_EQ(package.version, (SemVer {1, 0, 0, "", ""}));
    EXPECT_EQ(package.build_name, "kole_crm");

    EXPECT_EQ(config.build.development_url->href(), "http://127.0.0.1:8000/");
    EXPECT_EQ(config.packaging.windows.webview_install_mode.kind, WebviewInstallMode::Kind::download_bootstrapper);
    ASSERT_NE(context().acl, nullptr);
    EXPECT_TRUE(context().assets.assets.empty());
}

TEST(AppContext, PluginsGetNoSettings)
{
    EXPECT_FALSE(context().plugin_settings("notification").has_value());
    EXPECT_FALSE(context().plugin_settings("").has_value());
}

TEST(AppContext, DefaultIconIsSixteenSquareOpaqueDarkRedOnBlack)
{
    const auto icon = context().default_icon;
    ASSERT_EQ(icon.size(), 16u * 16u * 4u);
    EXPECT_EQ(icon.data(), default_icon_rgba().data()) << "the pixels are borrowed, not copied";
    bool any_red = false;
    bool any_black = false;
    for (std::size_t at = 0; at < icon.size(); at += 4) {
        EXPECT_EQ(icon[at + 3], 255) << "pixel " << at / 4;
        any_red = any_red || (icon[at] > 0x60 && icon[at + 1] == 0);
        any_black = any_black || (icon[at] == 0 && icon[at + 1] == 0 && icon[at + 2] == 0);
    }
    EXPECT_TRUE(any_red);
    EXPECT_TRUE(any_black);
}

TEST(BaseUrl, IsTheFrontendUrlOrElseTheAssetOrigin)
{
    const auto asset_origin = Url::parse("http://orvel.localhost/").value();
    EXPECT_EQ(base_url(context().config, asset_origin).href(), "https://crm.lumeqra.co/");

    AppConfig without_frontend;
    EXPECT_EQ(base_url(without_frontend, asset_origin).href(), "http://orvel.localhost/");
    AppConfig with_folder;
    with_folder.build.frontend_url = FrontendDist {FrontendDist::Kind::directory, std::nullopt, "dist", {}};
    EXPECT_EQ(base_url(with_folder, asset_origin).href(), "http://orvel.localhost/");
}

TEST(StartAddress, FollowsTheAppPathRules)
{
    const auto base = Url::parse("https://crm.lumeqra.co/").value();
    struct Case {
        WebviewUrl url;
        const char* expected;
    } cases[] = {
        {{WebviewUrl::Kind::app_path, "index.html"}, "https://crm.lumeqra.co/"},
        {{WebviewUrl::Kind::app_path, "leads/list.html"}, "https://crm.lumeqra.co/leads/list.html"},
        {{WebviewUrl::Kind::app_path, "/root.html?x=1"}, "https://crm.lumeqra.co/root.html?x=1"},
        {{WebviewUrl::Kind::app_path, "./index.html"}, "https://crm.lumeqra.co/index.html"},
        {{WebviewUrl::Kind::external, "https://example.com/a"}, "https://example.com/a"},
        {{WebviewUrl::Kind::custom_protocol, "orvel://localhost/x"}, "orvel://localhost/x"},
    };
    for (const auto& c : cases) {
        auto start = start_address(c.url, base);
        ASSERT_TRUE(start.ok()) << c.url.value;
        EXPECT_EQ(start->href(), c.expected) << c.url.value;
    }
    const auto deeper = Url::parse("https://crm.lumeqra.co/app/").value();
    EXPECT_EQ(start_address({WebviewUrl::Kind::app_path, "index.html"}, deeper)->href(), "https://crm.lumeqra.co/app/");
    EXPECT_EQ(start_address({WebviewUrl::Kind::app_path, "page"}, deeper)->href(), "https://crm.lumeqra.co/app/page");
    EXPECT_FALSE(start_address({WebviewUrl::Kind::external, "not a url"}, base).ok());
}

}  // namespace
