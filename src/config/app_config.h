#pragma once

// The configuration records compiled into the shell. Values live in app_context.cpp;
// this header only gives their shape. An absent optional is not an empty value: it
// makes the consumer fall back to its own default.

#include "base/url.h"
#include "config/semver.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::config {

// A window's address: an external http(s) URL, a path relative to the base URL,
// or a URL of some other (custom) scheme.
struct WebviewUrl {
    enum class Kind { external, app_path, custom_protocol };
    Kind kind = Kind::app_path;
    std::string value;  // the URL text, or the app-relative path
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
};

struct PreventOverflowMargin {
    double width = 0;
    double height = 0;
};
using PreventOverflowConfig = std::variant<bool, PreventOverflowMargin>;

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottlingPolicy { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluent_overlay };

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct WindowEffectsConfig {
    std::vector<std::string> effects;
};

// The 61 fields of a window, in their declared order.
struct WindowConfig {
    std::string label;
    bool create = true;
    WebviewUrl url;
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<PreventOverflowConfig> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffectsConfig> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Url> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottlingPolicy> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::filesystem::path> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;
};

enum class BridgePattern { brownfield, isolation };

struct SecuritySettings {
    std::optional<std::string> content_security_policy;
    std::optional<std::string> dev_content_security_policy;
    bool freeze_prototype = false;
    bool disable_asset_csp_modification = false;
    bool asset_protocol_enabled = false;
    std::vector<std::filesystem::path> asset_protocol_scope;
    BridgePattern bridge_pattern = BridgePattern::brownfield;
    std::vector<std::string> capabilities;
    std::optional<std::map<std::string, std::string>> response_headers;
};

// Where the release build finds its pages: a URL, a folder of assets, or a file list.
struct FrontendDist {
    enum class Kind { url, directory, files };
    Kind kind = Kind::url;
    std::optional<Url> url;
    std::filesystem::path directory;
    std::vector<std::filesystem::path> files;
};

struct BuildSettings {
    std::optional<Url> development_url;
    std::optional<FrontendDist> frontend_url;
};

// How the installer provides the web view runtime. Only the fixed-runtime form has an
// effect at run time.
struct WebviewInstallMode {
    enum class Kind { download_bootstrapper, embed_bootstrapper, offline_installer, fixed_runtime, skip };
    Kind kind = Kind::download_bootstrapper;
    bool silent = true;
    std::filesystem::path fixed_runtime_path;
};

struct WindowsPackaging {
    WebviewInstallMode webview_install_mode;
    bool allow_downgrades = true;
    bool timestamp_protocol = false;
};

struct PackagingSettings {
    bool active = true;
    std::vector<std::string> icons;
    WindowsPackaging windows;
};

struct AppConfig {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    std::optional<std::string> executable_name;
    std::vector<WindowConfig> windows;
    SecuritySettings security;
    bool macos_private_api = false;
    bool expose_global_api = false;
    bool gtk_application_id = false;
    BuildSettings build;
    PackagingSettings packaging;
    std::map<std::string, nlohmann::json> plugins;
};

struct PackageIdentity {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string build_name;
};

}  // namespace kole::config
