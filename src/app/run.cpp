#include "app/run.h"

#include "app/application.h"
#include "app/fatal.h"
#include "app/path_folders.h"
#include "bridge/commands/app_commands.h"
#include "bridge/commands/event_commands.h"
#include "bridge/commands/inert_command_set.h"
#include "bridge/commands/menu_commands.h"
#include "bridge/commands/path_commands.h"
#include "bridge/commands/resource_commands.h"
#include "bridge/commands/window_commands.h"
#include "bridge/channel.h"
#include "bridge/invoke_key.h"
#include "config/app_context.h"
#include "config/identity.h"
#include "notification/notification_service.h"
#include "platform/icon_image.h"
#include "platform/private_folder.h"
#include "platform/platform.h"
#include "window/single_instance.h"
#include "window/webview_environment.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <variant>

namespace kole::app {

namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

config::AppContext build_context()
{
    std::optional<Result<config::AppContext>> built;
    const auto engine = platform::web_engine();
    auto started = platform::run_on_thread_with_stack(
        context_stack_bytes, "kole-context", [&built, engine] { built.emplace(config::build_app_context(engine)); });
    if (!started)
        fatal("unable to create thread with 8MiB stack: " + started.error().message());
    if (!built || !built->ok())
        fatal("failed to create the generated context: "
              + (built ? built->error().message() : std::string("the context thread ended early")));
    return std::move(*built).value();
}

void apply_runtime_environment(const config::AppContext& context)
{
    const auto executable = platform::executable_path();
    if (!executable)
        return;
    const auto& mode = context.config.packaging.windows.webview_install_mode;
    if (auto variable = window::runtime_environment(mode, executable->parent_path()))
        platform::set_environment_variable(variable->first, variable->second.string());
}

// The profile of the first window the program opens: the one a running copy holds,
// and whose cache folder keeps the notifications' images. None when the base folders
// are unknown (window creation reports it).
std::optional<platform::ProfileFolders> first_profile(const config::AppConfig& config)
{
    const auto first = std::ranges::find_if(config.windows, &config::WindowConfig::create);
    const auto data_base = platform::known_folder(platform::KnownFolder::local_app_data);
    const auto cache_base = platform::known_folder(platform::KnownFolder::cache);
    if (first == config.windows.end() || !data_base || !cache_base)
        return std::nullopt;
    return window::profile_folders(*first, config.identifier, *data_base, *cache_base);
}

// The notifications' image files live in a private folder of their own in the
// profile's cache folder; without one (no profile, or a folder that is a link or
// someone else's), notifications show no icon.
std::shared_ptr<notification::NotificationIcons> notification_icons(const platform::ProfileFolders& profile)
{
    auto folder = platform::open_private_folder(profile.cache / std::string(notification::icon_folder_name));
    if (!folder) {
        const auto line = "notifications show no icons: " + folder.error().message();
        std::fprintf(stderr, "%s\n", line.c_str());
        return nullptr;
    }
    return std::make_shared<notification::NotificationIcons>(std::move(folder).value(),
                                                             notification::icon_owner(profile.data),
                                                             platform::encode_png_icon);
}

// One running copy per profile: a later start on the profile of the first window
// hands over to the copy that runs it (which brings that window forward) and ends
// here with 0. Without a way to ask (no session bus) the start runs on its own.
std::unique_ptr<platform::InstanceClaim> claim_profile(const std::shared_ptr<Application>& app,
                                                       const platform::ProfileFolders& profile)
{
    const auto& config = app->context().config;
    const auto first = std::ranges::find_if(config.windows, &config::WindowConfig::create);
    auto outcome = platform::claim_instance(
        window::instance_name(config.identifier, profile.data),
        [weak_app = std::weak_ptr<Application>(app), label = first->label](std::string activation_token) {
            if (auto app = weak_app.lock())
                app->bring_to_front(label, std::move(activation_token));
        });
    if (std::holds_alternative<platform::InstanceHandedOver>(outcome))
        end_process(0);
    if (auto* claim = std::get_if<std::unique_ptr<platform::InstanceClaim>>(&outcome))
        return std::move(*claim);
    return nullptr;
}

// The built-in command sets, each initialised the moment it is registered. The order
// is the order of their page scripts and of event delivery. There is no `tray` set.
void register_command_sets(Application& app)
{
    // Menu objects (and images, were that set granted) share one resource table.
    auto resources = std::make_shared<bridge::ResourceTable>();
    std::shared_ptr<bridge::Plugin> sets[] = {
        std::make_shared<bridge::PathCommands>(running_folder_source(), app.context().config.identifier),
        std::make_shared<bridge::EventCommands>(app.events()),
        std::make_shared<bridge::WindowCommands>(app.window_host()),
        std::make_shared<bridge::InertCommandSet>("webview"),
        std::make_shared<bridge::AppCommands>(app.context()),
        std::make_shared<bridge::ResourceCommands>(resources),
        std::make_shared<bridge::InertCommandSet>("image"),
        std::make_shared<bridge::MenuCommands>(app.window_host(), resources, app.channel_data(),
                                               app.context().package.name,
                                               app.context().package.version.to_string()),
        std::make_shared<bridge::ChannelDataPlugin>(app.channel_data()),
    };
    for (auto& set : sets) {
        if (auto registered = app.plugins().register_and_initialize(set, std::nullopt); !registered)
            fatal("error while running application: " + registered.error().message());
    }
}

}  // namespace

void run(ApplicationCommands app_commands, std::vector<std::shared_ptr<bridge::Plugin>> extra_plugins)
{
    end_on_uncaught_exception();
    auto invoke_key = bridge::draw_invoke_key(platform::fill_random);
    if (!invoke_key)
        fatal("error while running application: " + invoke_key.error().message());

    auto context = build_context();
    const auto profile = first_profile(context.config);
    auto icons = profile ? notification_icons(*profile) : nullptr;

    // The notification service is the program's one plugin; it comes first in the
    // store. Its name and identity are the compiled-in ones.
    const std::string product_name(config::product_name);
    auto notifications = std::make_shared<notification::NotificationService>(
        product_name, platform::create_toast_delivery(product_name, std::string(config::identifier)), icons);

    auto app = std::make_shared<Application>(std::move(context), std::move(invoke_key).value());
    std::weak_ptr<Application> weak_app = app;
    notifications->connect({
        [weak_app](const std::string& label, std::string script) {
            if (auto app = weak_app.lock())
                app->evaluate_script(label, std::move(script));
        },
        [weak_app](const std::string& label, const std::string& activation_token) {
            if (auto app = weak_app.lock())
                app->bring_to_front(label, activation_token);
        },
        [weak_app](const std::string& label, const platform::AppBadge& badge) {
            if (auto app = weak_app.lock())
                app->set_badge(label, badge);
        },
    });
    app->set_engine_notifications(notifications->engine_notifications());
    app->plugins().add(std::move(notifications));
    for (auto& plugin : extra_plugins)
        app->plugins().add(std::move(plugin));
    // Held until the process ends.
    const auto instance = profile ? claim_profile(app, *profile) : nullptr;
    // Only the copy that runs clears what an earlier run left (it crashed, say): a start
    // that handed over has ended above, and the running copy's icons stay.
    if (icons)
        icons->remove_stale();
    if (profile)
        platform::register_toast_identity(product_name, std::string(config::identifier), profile->cache);
    apply_runtime_environment(app->context());

    auto runtime = platform::create_runtime();
    if (!runtime)
        fatal("error while running application: " + runtime.error().message());
    app->attach_runtime(std::move(runtime).value());

    register_command_sets(*app);
    app->connect_bridge(std::move(app_commands));

    auto initialized = app->plugins().initialize_all(
        [&app](std::string_view name) { return app->context().plugin_settings(name); });
    if (!initialized)
        fatal("error while running application: " + initialized.error().message());

    end_process(app->run());
}

}  // namespace kole::app
