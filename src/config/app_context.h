#pragma once

// Everything the shell knows at start-up, built once from compiled-in constants and
// shared read-only afterwards. Nothing changes it.

#include "base/result.h"
#include "base/url.h"
#include "bridge/acl/access_control_list.h"
#include "config/app_config.h"
#include "platform/platform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::config {

// The shell's own embedded content. It carries none: the window shows the hosted
// application, so every table is empty.
struct AssetTables {
    std::map<std::string, std::vector<std::uint8_t>> assets;
    std::vector<std::string> csp_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
};

struct AppContext {
    AppConfig config;
    PackageIdentity package;
    std::span<const std::uint8_t> default_icon;  // RGBA, 16 by 16
    AssetTables assets;
    // Which commands pages may call; never changed after start-up.
    std::shared_ptr<const acl::AccessControlList> acl;

    // The plugin's entry of the configuration's plugin map, if it has one.
    std::optional<nlohmann::json> plugin_settings(std::string_view plugin) const;
};

// Builds the compiled-in context for pages shown by `engine`. Fails on the first text
// that does not parse.
Result<AppContext> build_app_context(platform::WebEngine engine);

// The application's base URL: the frontend URL when it holds one, otherwise the
// shell's own asset origin.
Url base_url(const AppConfig& config, const Url& asset_origin);

// Where a window starts: the base URL itself for the app path "index.html",
// otherwise the path resolved against the base URL; external URLs as they are.
Result<Url> start_address(const WebviewUrl& url, const Url& base);

}  // namespace kole::config
