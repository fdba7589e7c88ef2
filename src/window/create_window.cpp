#include "window/create_window.h"

#include "config/capture_devices.h"
#include "config/default_icon.h"
#include "config/naming.h"
#include "window/reload_budget.h"
#include "window/webview_environment.h"
#include "window/window_origin.h"

namespace kole::window {

platform::WebViewSettings webview_settings(const config::WindowConfig& config)
{
    platform::WebViewSettings settings;
    settings.javascript_enabled = !config.javascript_disabled;
    settings.devtools = config.devtools.value_or(false);
    settings.zoom_hotkeys = config.zoom_hotkeys_enabled;
    settings.autoplay_without_gesture = true;
    settings.general_autofill = config.general_autofill_enabled;
    settings.user_agent = config.user_agent;
    // With drag and drop enabled the shell, not the page, receives dropped files.
    settings.external_drop = !config.drag_drop_enabled;
    settings.https_scheme_forms = config.use_https_scheme;
    settings.mock_capture_devices = config::mock_capture_devices();
    return settings;
}

Result<CreatedWindow> create_window(platform::Runtime& runtime, const config::AppContext& context,
                                    const config::WindowConfig& config, const Url& base_url,
                                    WebViewServices services, platform::WindowCallbacks callbacks)
{
    auto window = runtime.create_window(config, std::move(callbacks));
    if (!window)
        return window.error();
    (*window)->set_icon({context.default_icon, config::default_icon_width, config::default_icon_height});

    auto start = config::start_address(config.url, base_url);
    if (!start)
        return start.error();
    if (start->scheme() == "data")
        return Error("data URLs are not supported without the `webview-data-url` feature.");

    const auto engine = platform::web_engine();
    const auto security = config.use_https_scheme ? SchemeSecurity::https : SchemeSecurity::http;
    std::string origin = window_origin(*start, security, engine);

    if (auto created = create_profile_folders(services.profile); !created)
        return created.error();

    platform::WebViewOptions options;
    options.label = config.label;
    options.start_url = start->href();
    options.profile = services.profile;
    options.settings = webview_settings(config);
    options.browser_arguments = browser_arguments(config);
    options.scripts = assemble_startup_scripts(services.scripts);

    // Only URLs written in the custom-scheme form carry an asset path.
    std::string custom_form = custom_scheme_prefix(naming::asset_scheme);
    custom_form.pop_back();
    AssetSchemeContext assets {&context.assets, custom_form, origin, services.asset_debug_log};
    options.schemes.emplace_back(std::string(naming::asset_scheme),
                                 [assets](const platform::SchemeRequest& request, platform::SchemeResponder respond) {
                                     respond(serve_asset(assets, request.url));
                                 });
    for (auto& scheme : services.schemes)
        options.schemes.push_back(std::move(scheme));
    options.scheme_screens = std::move(services.scheme_screens);
    options.on_message = std::move(services.on_message);
    options.on_navigation = std::move(services.on_navigation);
    options.on_page_load = std::move(services.on_page_load);
    options.on_drag = std::move(services.on_drag);
    options.notification_origin = std::move(services.notification_origin);
    options.engine_notifications = std::move(services.engine_notifications);
    auto reloads = std::make_shared<ReloadBudget>(page_reloads_per_minute, std::chrono::minutes(1));
    options.on_page_process_gone = [reloads, gone = std::move(services.on_page_process_gone)] {
        if (gone)
            gone();
        return reloads->allow(ReloadBudget::Clock::now());
    };

    auto webview = runtime.create_webview(**window, std::move(options));
    if (!webview)
        return webview.error();
    return CreatedWindow {std::move(window).value(), std::move(webview).value(), std::move(origin)};
}

}  // namespace kole::window
