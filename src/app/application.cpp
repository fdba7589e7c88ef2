#include "app/application.h"

#include "app/fatal.h"
#include "base/worker_pool.h"
#include "bridge/bridge_scripts.h"
#include "bridge/events/native_events.h"
#include "config/naming.h"
#include "notification/frame_permission_script.h"
#include "window/create_window.h"
#include "window/webview_environment.h"
#include "window/window_origin.h"

#include <kole/embedded_scripts.h>
#include <cstdio>
#include <limits>

namespace kole::app {

namespace {

Url asset_origin_url()
{
    auto origin = Url::parse(window::asset_origin(window::SchemeSecurity::http, platform::web_engine()) + "/");
    if (!origin)
        fatal("the asset origin does not parse: " + origin.error().message());
    return std::move(origin).value();
}

}  // namespace

Application::Application(config::AppContext context, std::string invoke_key)
    : m_context(std::move(context))
    , m_base_url(config::base_url(m_context.config, asset_origin_url()))
    , m_invoke_key(std::move(invoke_key))
    // The bus lives inside the application, so it may call back into it.
    , m_events(std::make_shared<bridge::events::EventBus>(
          [this](const bridge::PageDocument& to, std::string script) { deliver_to_page(to, std::move(script)); }))
{
}

void Application::connect_bridge(
    std::function<bool(Application&, std::string_view, bridge::InvokeRequest&, bridge::Responder&)> app_commands)
{
    std::weak_ptr<Application> weak = weak_from_this();
    bridge::DispatchContext context;
    context.invoke_key = m_invoke_key;
    context.acl = m_context.acl;
    context.schemes = m_schemes;
    context.find_plugin = [weak](std::string_view name) -> std::shared_ptr<bridge::Plugin> {
        auto app = weak.lock();
        return app ? app->m_plugins.find(name) : nullptr;
    };
    if (app_commands) {
        context.app_command = [weak, app_commands](std::string_view key, bridge::InvokeRequest& request,
                                                   bridge::Responder& responder) {
            auto app = weak.lock();
            return app && app_commands(*app, key, request, responder);
        };
    }
    context.report_dropped = [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
    bridge::InvokeChannelHooks hooks;
    hooks.top_document = [weak](const std::string& label) -> const bridge::TopDocument* {
        auto app = weak.lock();
        auto* entry = app ? app->find_window(label) : nullptr;
        return entry && entry->webview ? entry->top.get() : nullptr;
    };
    hooks.deliver = [weak](const bridge::PageDocument& to, std::string script) {
        if (auto app = weak.lock())
            app->deliver_to_page(to, std::move(script));
    };
    hooks.reply = [weak](const bridge::PageDocument& to, platform::MessageReply reply, std::string answer) {
        if (auto app = weak.lock())
            app->reply_to_page(to, std::move(reply), std::move(answer));
    };
    hooks.run_in_background = [](std::function<void()> work) { WorkerPool::shared().spawn(std::move(work)); };
    hooks.post_to_main = [weak](std::function<void()> work) {
        if (auto app = weak.lock())
            app->m_runtime->post(std::move(work));
    };
    m_invoke_channel = std::make_shared<const bridge::InvokeChannel>(
        std::make_shared<const bridge::Dispatcher>(std::move(context)), m_channel_data, std::move(hooks));
}

void Application::evaluate_script(const std::string& label, std::string script)
{
    m_runtime->post([weak = weak_from_this(), label, script = std::move(script)] {
        auto app = weak.lock();
        if (!app)
            return;
        if (auto entry = app->m_windows.find(label); entry != app->m_windows.end() && entry->second.webview)
            entry->second.webview->evaluate_script(script);
    });
}

void Application::deliver_to_page(const bridge::PageDocument& to, std::string script)
{
    m_runtime->post([weak = weak_from_this(), to, script = std::move(script)] {
        auto app = weak.lock();
        auto* entry = app ? app->find_window(to.webview_label) : nullptr;
        if (!entry || !entry->webview || entry->top->load() != to.load)
            return;  // that document has gone
        // The engine may still run it in the next document, if that commits first.
        entry->webview->evaluate_script(bridge::origin_guarded_script(to.origin, script));
    });
}

void Application::reply_to_page(const bridge::PageDocument& to, platform::MessageReply reply, std::string answer)
{
    auto send = [weak = weak_from_this(), to, reply = std::move(reply), answer = std::move(answer)]() mutable {
        auto app = weak.lock();
        auto* entry = app ? app->find_window(to.webview_label) : nullptr;
        if (!entry || !entry->webview || entry->top->load() != to.load)
            return;  // that document has gone; the reply settles with nothing
        reply(std::move(answer));
    };
    // An answer given on the main thread with nothing posted before it goes at once,
    // without a turn of the loop.
    if (m_runtime->can_run_in_order_now())
        send();
    else
        m_runtime->post(std::move(send));
}

int Application::run()
{
    const int code = m_runtime->run([this] { on_ready(); });
    deliver({bridge::RunEvent::Kind::exit});
    return code;
}

void Application::on_ready()
{
    // The loop reports ready once, so setup runs once.
    if (!m_setup_done) {
        m_setup_done = true;
        if (auto done = setup(); !done)
            fatal("Failed to setup app: " + done.error().message());
    }
    deliver({bridge::RunEvent::Kind::ready});
}

Result<void> Application::setup()
{
    for (const auto& window : m_context.config.windows) {
        if (!window.create)
            continue;
        if (auto created = create_window(window); !created)
            return created;
    }
    return {};
}

Result<void> Application::create_window(const config::WindowConfig& config)
{
    if (m_windows.contains(config.label))
        return Error("a webview with label `" + config.label + "` already exists");

    const auto data_base = platform::known_folder(platform::KnownFolder::local_app_data);
    const auto cache_base = platform::known_folder(platform::KnownFolder::cache);
    if (!data_base || !cache_base)
        return Error("failed to resolve the user data folder");

    window::WebViewServices services;
    services.profile = window::profile_folders(config, m_context.config.identifier, *data_base, *cache_base);
    services.scripts.message_post_shim = window::message_post_shim(platform::web_engine());
    services.scripts.bridge = bridge::bridge_scripts({m_invoke_key, config.label, platform::web_engine(),
                                                      config.use_https_scheme, m_context.config.security.bridge_pattern,
                                                      m_context.config.security.freeze_prototype});
    services.scripts.plugins = m_plugins.initialization_scripts();
    // The badge's page interface, where the engine lacks it; a frame's call is refused.
    services.scripts.frames.emplace_back(scripts::app_badge);
    // Only the hosted application's own origin may notify through the engine; a frame
    // hears from Notification and permissions.query whether it is of that origin.
    const bool engine_notifies = m_base_url.scheme() == "https" || m_base_url.scheme() == "http";
    const std::string notifying_origin = engine_notifies ? m_base_url.origin() : std::string();
    services.scripts.frames.push_back(notification::frame_notification_permission_script(notifying_origin));
    // WebKit asks the shell about a frame's clipboard reads and pointer locks as if the
    // top document asked; a frame of another origin is refused those in the page.
    if (platform::web_engine() == platform::WebEngine::webkit)
        services.scripts.frames.emplace_back(scripts::frame_permissions);
    services.on_navigation = [self = weak_from_this()](const std::string& url) {
        auto app = self.lock();
        return !app || app->m_plugins.allow_navigation(url);
    };
    const std::string label = config.label;
    m_schemes->register_scheme(naming::asset_scheme);
    if (m_invoke_channel) {
        m_schemes->register_scheme(naming::ipc_scheme);
        services.schemes.emplace_back(std::string(naming::ipc_scheme),
                                      [channel = m_invoke_channel, label](platform::SchemeRequest request,
                                                                          platform::SchemeResponder respond) {
                                          channel->handle_ipc_request(label, std::move(request), std::move(respond));
                                      });
        services.scheme_screens.emplace_back(std::string(naming::ipc_scheme),
                                             [channel = m_invoke_channel, label](const platform::SchemeRequest& head) {
                                                 return channel->screen_ipc_request(label, head);
                                             });
        services.on_message = [channel = m_invoke_channel, label](std::string text, std::string page_url,
                                                                  platform::MessageReply reply) {
            channel->handle_message(label, text, page_url, std::move(reply));
        };
    }
    auto top = std::make_shared<bridge::TopDocument>();
    services.on_page_load = [this, label, top](platform::PageLoad load, const std::string& url) {
        on_page_load(label, *top, load, url);
    };
    services.on_page_process_gone = [this, label, top] { on_page_process_gone(label, *top); };
    services.on_drag = [this, label](const platform::DragEvent& event) { on_drag(label, event); };
    if (engine_notifies) {
        services.notification_origin = notifying_origin;
        services.engine_notifications = m_engine_notifications;
    }

    platform::WindowCallbacks callbacks;
    callbacks.on_event = [this, label](const platform::WindowEvent& event) { on_window_event(label, event); };
    callbacks.on_close_requested = [this, label] { return on_close_requested(label); };

    auto created = window::create_window(*m_runtime, m_context, config, m_base_url, std::move(services),
                                         std::move(callbacks));
    if (!created)
        return created.error();
    m_windows.emplace(label, WindowEntry {std::move(created->window), std::move(created->webview),
                                          std::move(created->window_origin), std::move(top)});
    return {};
}

void Application::on_page_load(const std::string& label, bridge::TopDocument& top, platform::PageLoad load,
                                const std::string& url)
{
    switch (load) {
    case platform::PageLoad::started:
        top.load_started();
        break;
    case platform::PageLoad::committed:
        // The old document is gone: a listener it left must not keep the window from
        // closing, nor be delivered to, and what it never fetched never will be.
        top.committed(url);
        on_documents_gone(label, top.load());
        break;
    case platform::PageLoad::finished:
        top.load_finished();
        break;
    }
}

void Application::on_page_process_gone(const std::string& label, bridge::TopDocument& top)
{
    // The document died with its process, and its listeners with it.
    top.gone();
    on_documents_gone(label, top.load());
}

void Application::on_documents_gone(const std::string& label, std::uint64_t current_load)
{
    m_events->forget_webview(label);
    m_channel_data->forget_before(label, current_load);
    bridge::RunEvent event {bridge::RunEvent::Kind::page_gone, label};
    event.document_load = current_load;
    deliver(event);
}

platform::CloseDecision Application::on_close_requested(const std::string& label)
{
    // A page that no longer answers cannot decide anything.
    auto* entry = find_window(label);
    const auto page = entry && entry->webview && entry->webview->page_responsive()
        ? bridge::events::PageState::responsive
        : bridge::events::PageState::unresponsive;
    return bridge::events::request_close(*m_events, label, page);
}

void Application::on_window_event(const std::string& label, const platform::WindowEvent& event)
{
    // A backend whose drop target is the window reports drags here; they are the web
    // view's events all the same.
    if (auto drag = bridge::events::as_drag_event(event)) {
        on_drag(label, *drag);
        return;
    }
    bridge::events::emit_window_event(*m_events, label, event);
    bridge::RunEvent run_event {bridge::RunEvent::Kind::window_event, label};
    run_event.window_event = event;
    deliver(run_event);
    if (event.kind == platform::WindowEvent::Kind::destroyed)
        on_window_destroyed(label);
}

void Application::on_drag(const std::string& label, const platform::DragEvent& event)
{
    bridge::events::emit_drag_event(*m_events, label, event);
    bridge::RunEvent run_event {bridge::RunEvent::Kind::webview_event, label};
    run_event.drag_event = event;
    deliver(run_event);
}

void Application::on_window_destroyed(const std::string& label)
{
    auto entry = m_windows.find(label);
    if (entry == m_windows.end())
        return;  // a window that never finished creation
    // We are inside the window's own destroy notification: release its handles only
    // after that callback has returned.
    auto handles = std::make_shared<WindowEntry>(std::move(entry->second));
    m_windows.erase(entry);
    on_documents_gone(label, std::numeric_limits<std::uint64_t>::max());
    m_runtime->post([handles] {});
    if (m_windows.empty())
        request_exit();
}

void Application::bring_to_front(const std::string& label, std::string activation_token)
{
    m_runtime->post([weak = weak_from_this(), label, activation_token = std::move(activation_token)] {
        auto app = weak.lock();
        if (auto* entry = app ? app->find_window(label) : nullptr; entry && entry->window)
            entry->window->bring_to_front(activation_token);
    });
}

void Application::set_badge(const std::string& label, platform::AppBadge badge)
{
    m_runtime->post([weak = weak_from_this(), label, badge] {
        auto app = weak.lock();
        if (auto* entry = app ? app->find_window(label) : nullptr; entry && entry->window)
            entry->window->set_badge(badge);
    });
}

void Application::request_exit()
{
    bool prevent = false;
    bridge::RunEvent request {bridge::RunEvent::Kind::exit_requested};
    request.prevent_exit = &prevent;
    deliver(request);
    if (!prevent)
        m_runtime->quit(0);
}

Application::WindowEntry* Application::find_window(const std::string& label)
{
    auto entry = m_windows.find(label);
    return entry == m_windows.end() ? nullptr : &entry->second;
}

bridge::WindowHost Application::window_host()
{
    std::weak_ptr<Application> weak = weak_from_this();
    bridge::WindowHost host;
    host.labels = [weak] {
        std::vector<std::string> labels;
        if (auto app = weak.lock()) {
            for (const auto& [label, entry] : app->m_windows)
                labels.push_back(label);
        }
        return labels;
    };
    host.window = [weak](const std::string& label) -> platform::Window* {
        auto app = weak.lock();
        auto* entry = app ? app->find_window(label) : nullptr;
        return entry ? entry->window.get() : nullptr;
    };
    host.webview = [weak](const std::string& label) -> platform::WebView* {
        auto app = weak.lock();
        auto* entry = app ? app->find_window(label) : nullptr;
        return entry ? entry->webview.get() : nullptr;
    };
    host.runtime = [weak]() -> platform::Runtime* {
        auto app = weak.lock();
        return app ? app->m_runtime.get() : nullptr;
    };
    host.deliver = [weak](const bridge::PageDocument& to, std::string script) {
        if (auto app = weak.lock())
            app->deliver_to_page(to, std::move(script));
    };
    host.request_exit = [weak] {
        if (auto app = weak.lock())
            app->request_exit();
    };
    return host;
}

void Application::deliver(bridge::RunEvent event)
{
    m_plugins.deliver(event);
}

}  // namespace kole::app
