#include "config/app_context.h"

#include "config/default_icon.h"
#include "config/frontend_url.h"
#include "config/identity.h"
#include "config/naming.h"
#include "window/engine_origins.h"

namespace kole::config {

namespace {

WindowConfig main_window()
{
    WindowConfig window;
    window.label = "main";
    window.create = true;
    window.url = {WebviewUrl::Kind::app_path, "index.html"};
    window.width = 1024.0;
    window.height = 768.0;
    window.title = std::string(product_name);
    window.drag_drop_enabled = true;
    window.zoom_hotkeys_enabled = false;
    window.general_autofill_enabled = true;
    return window;  // every other field keeps its declared default
}

Result<Url> parse_url(std::string_view text, std::string_view what)
{
    auto url = Url::parse(text);
    if (!url)
        return url.error().with_context("failed to parse the " + std::string(what) + ": ");
    return url;
}

}  // namespace

std::optional<nlohmann::json> AppContext::plugin_settings(std::string_view plugin) const
{
    auto entry = config.plugins.find(std::string(plugin));
    if (entry == config.plugins.end())
        return std::nullopt;
    return entry->second;
}

Result<AppContext> build_app_context(platform::WebEngine engine)
{
    AppContext context;
    AppConfig& config = context.config;
    config.product_name = std::string(product_name);
    config.version = std::string(app_version);
    config.identifier = std::string(identifier);
    config.windows.push_back(main_window());

    auto development = parse_url(naming::development_url, "development URL");
    if (!development)
        return development.error();
    config.build.development_url = std::move(development).value();
    auto frontend = parse_url(frontend_url_text(), "frontend URL");
    if (!frontend)
        return frontend.error();
    config.build.frontend_url = FrontendDist {FrontendDist::Kind::url, std::move(frontend).value(), {}, {}};

    config.packaging.icons = {"icons/icon-192x192.png", "icons/icon-512x512.png", "icons/icon.ico"};
    config.packaging.windows.webview_install_mode = {WebviewInstallMode::Kind::download_bootstrapper, true, {}};

    auto version = parse_semver(*config.version);
    if (!version)
        return version.error().with_context("failed to parse the package version: ");
    context.package = PackageIdentity {*config.product_name, std::move(version).value(), std::string(product_authors),
                                       std::string(product_description), std::string(build_name)};

    auto asset_origin = Url::parse(window::asset_origin(window::SchemeSecurity::http, engine) + "/");
    if (!asset_origin)
        return asset_origin.error();
    auto access = acl::build_access_control_list(base_url(config, *asset_origin), engine);
    if (!access)
        return access.error().with_context("failed to build the access-control list: ");
    context.acl = std::make_shared<const acl::AccessControlList>(std::move(access).value());

    context.default_icon = default_icon_rgba();
    return context;
}

Url base_url(const AppConfig& config, const Url& asset_origin)
{
    const auto& frontend = config.build.frontend_url;
    if (frontend && frontend->kind == FrontendDist::Kind::url && frontend->url)
        return *frontend->url;
    return asset_origin;
}

Result<Url> start_address(const WebviewUrl& url, const Url& base)
{
    switch (url.kind) {
    case WebviewUrl::Kind::app_path:
        // The hosted application's root is loaded as itself, not as a file of that name.
        if (url.value == "index.html")
            return base;
        return Url::parse(url.value, &base);
    case WebviewUrl::Kind::external:
    case WebviewUrl::Kind::custom_protocol:
        return Url::parse(url.value);
    }
    return Error("unknown window URL kind");
}

}  // namespace kole::config
