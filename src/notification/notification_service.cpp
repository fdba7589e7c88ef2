#include "notification/notification_service.h"

#include "base/base64.h"
#include "base/worker_pool.h"
#include "bridge/callback_script.h"
#include "bridge/channel.h"
#include "bridge/command_args.h"
#include "bridge/dispatch.h"
#include "bridge/header_values.h"
#include "config/naming.h"
#include "notification/app_badge.h"
#include "notification/desktop_notification_tracker.h"
#include "notification/notification_options.h"

#include <kole/embedded_scripts.h>

#include <span>
#include <utility>
#include <vector>

namespace kole::notification {

namespace {

using bridge::Json;

constexpr std::string_view platform_flag = "__TEMPLATE_windows__";
constexpr std::string_view options_key = "options";
constexpr std::string_view notify_command = "notify";
// The icon's bytes, in base64, that the page's own script fetched. An argument of its
// own (rather than a key of the options record or a second command) leaves the
// command exactly as it was for a page that sends no icon; anything unreadable under
// it is ignored, as an icon that cannot be fetched is.
constexpr std::string_view icon_image_key = "iconImage";

constexpr std::string_view id_key = "id";

enum class Command { notify, request_permission, is_permission_granted, remove_active, show };

std::optional<Command> parse_command(std::string_view name)
{
    if (name == "notify")
        return Command::notify;
    if (name == "request_permission")
        return Command::request_permission;
    if (name == "is_permission_granted")
        return Command::is_permission_granted;
    if (name == "remove_active")
        return Command::remove_active;
    if (name == "show")
        return Command::show;
    return std::nullopt;
}

// Where the notification came from and who hears about it. The page's script names its
// listener in a header; a call without one (or with an unreadable one) is shown all
// the same, and nobody hears about it.
NotificationSource source_of(const bridge::InvokeRequest& request)
{
    NotificationSource source;
    source.label = request.webview_label;
    source.origin = bridge::channel_owner_of(request).origin;
    if (const auto* header = bridge::find_header(request.headers, naming::notification_events_header))
        source.listener = parse_page_listener(*header);
    // The web's tag is no key of the options record; it is read here, as it came.
    const auto* body = std::get_if<Json>(&request.body);
    if (body && body->is_object()) {
        auto options = body->find(std::string(options_key));
        if (options != body->end() && options->is_object()) {
            auto tag = options->find("tag");
            if (tag != options->end() && tag->is_string())
                source.tag = tag->get<std::string>();
        }
    }
    return source;
}

// The web's requireInteraction and renotify are no keys of the options record either;
// each counts as the page's script counts it, any truthy value being true.
bool web_flag(const Json& options, std::string_view key)
{
    if (!options.is_object())
        return false;
    auto found = options.find(std::string(key));
    if (found == options.end())
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0;
    if (found->is_string())
        return !found->get_ref<const std::string&>().empty();
    return found->is_object() || found->is_array();
}

std::optional<std::vector<std::uint8_t>> icon_image(const bridge::InvokeBody& body)
{
    auto text = bridge::CommandArgs(notify_command, body).optional<std::string>(icon_image_key);
    if (!text || !*text || (*text)->size() > NotificationIcons::byte_limit / 3 * 4 + 4)
        return std::nullopt;
    return decode_base64(**text);
}

bridge::InvokeResponse notify(const bridge::InvokeBody& body, NotificationSource source,
                              const std::optional<std::string>& product_name, platform::ToastDelivery& delivery,
                              NotificationRoutes& routes, NotificationIcons* icons)
{
    auto value = bridge::CommandArgs(notify_command, body).required<Json>(options_key);
    if (!value)
        return bridge::failure(value.error().message());

    auto options = read_notification_options(*value);
    if (!options)
        return bridge::failure(bridge::invalid_args_message(options_key, notify_command, options.error().message()));

    platform::ToastRequest request;
    request.title = options->title ? options->title : product_name;
    request.body = std::move(options->body);
    request.sound = std::move(options->sound);
    request.tag = source.tag;
    request.origin = source.origin;
    request.require_interaction = web_flag(*value, "requireInteraction");
    request.renotify = !request.tag.empty() && web_flag(*value, "renotify");
    request.id = routes.add(std::move(source));
    if (icons) {
        auto image = icon_image(body);
        auto file = icons->prepare(request.id, tag_key_of(request),
                                   image ? std::optional<std::span<const std::uint8_t>>(*image) : std::nullopt);
        if (file)
            request.icon_path = file->string();
    }
    if (auto shown = delivery.show_toast(request); !shown) {
        routes.remove(request.id);
        if (icons)
            icons->release(request.id);
        return bridge::failure(shown.error().message());
    }
    return bridge::ok_json(request.id);
}

// The page's close(): only the page that made the notification may withdraw it.
bridge::InvokeResponse remove_active(const bridge::InvokeRequest& request, platform::ToastDelivery& delivery,
                                     NotificationRoutes& routes, NotificationIcons* icons)
{
    auto id = bridge::CommandArgs("remove_active", request.body).required<std::uint64_t>(id_key);
    if (!id)
        return bridge::failure(id.error().message());
    if (routes.withdraw(*id, request.webview_label, bridge::channel_owner_of(request).origin)) {
        delivery.withdraw(*id);
        if (icons)
            icons->release(*id);
    }
    return bridge::ok_json(nullptr);
}

// A click the page let through. Only a click that has just been delivered to that page
// moves the window, so a page cannot take the focus whenever it likes.
bridge::InvokeResponse show(const bridge::InvokeRequest& request, NotificationRoutes& routes,
                            const NotificationHost& host)
{
    auto id = bridge::CommandArgs("show", request.body).required<std::uint64_t>(id_key);
    if (!id)
        return bridge::failure(id.error().message());
    if (auto raise = routes.take_click(*id, request.webview_label, bridge::channel_owner_of(request).origin);
        raise && host.bring_to_front)
        host.bring_to_front(raise->label, raise->activation_token);
    return bridge::ok_json(nullptr);
}

}  // namespace

std::string notification_event_script(const PageDelivery& delivery)
{
    // The file is one function expression; the call with this event's values follows it.
    std::string_view function = scripts::notification_event;
    function = function.substr(0, function.find_last_not_of(" \n") + 1);
    const Json message = {{"token", delivery.listener.token}, {"id", delivery.id}, {"type", delivery.type}};
    std::string script(function);
    script.append("(").append(bridge::script_string_literal(delivery.origin));
    script.append(", ").append(std::to_string(delivery.listener.callback));
    script.append(", ").append(bridge::script_safe_json(message.dump())).append(");");
    return script;
}

std::string notification_interface_script()
{
    std::string script(scripts::notification_interface);
    constexpr std::string_view value = "true";
    for (auto at = script.find(platform_flag); at != std::string::npos; at = script.find(platform_flag, at))
        script.replace(at, platform_flag.size(), value);
    return script;
}

NotificationService::NotificationService(std::optional<std::string> product_name,
                                         std::shared_ptr<platform::ToastDelivery> delivery,
                                         std::shared_ptr<NotificationIcons> icons)
    : m_product_name(std::move(product_name))
    , m_delivery(std::move(delivery))
    , m_icons(std::move(icons))
    , m_script(notification_interface_script())
{
}

void NotificationService::connect(NotificationHost host)
{
    *m_host = std::move(host);
    // The engine's notifications hold the delivery: held weakly here, or the delivery
    // would hold itself through its own sink.
    m_delivery->set_event_sink([routes = m_routes, host = m_host, icons = m_icons,
                                engine = std::weak_ptr(m_engine)](const platform::ToastEvent& event) {
        using Kind = platform::ToastEvent::Kind;
        if (icons && (event.kind == Kind::closed || event.kind == Kind::failed))
            icons->release(event.id);
        auto routed = routes->route(event);
        if (auto live = engine.lock())
            live->on_event(event);
        if (routed.delivery && host->evaluate)
            host->evaluate(routed.delivery->label, notification_event_script(*routed.delivery));
        if (routed.raise && host->bring_to_front)
            host->bring_to_front(routed.raise->label, routed.raise->activation_token);
    });
}

void NotificationService::on_event(const bridge::RunEvent& event)
{
    if (event.kind == bridge::RunEvent::Kind::exit) {
        m_delivery->flush(exit_flush_limit);
        if (m_icons)
            m_icons->release_all();
    }
    if (event.kind == bridge::RunEvent::Kind::page_gone)
        m_routes->forget_pages(event.label);
}

bool NotificationService::handle_command(std::string_view command, bridge::InvokeRequest& request,
                                         bridge::Responder& responder)
{
    if (command == set_app_badge_command) {
        responder(bridge::answer_or_failure([&]() -> bridge::InvokeResponse {
            auto badge = read_app_badge(request.body);
            if (!badge)
                return bridge::failure(badge.error().message());
            if (m_host->set_badge)
                m_host->set_badge(request.webview_label, *badge);
            return bridge::ok_json(nullptr);
        }));
        return true;
    }
    auto parsed = parse_command(command);
    if (!parsed)
        return false;
    if (*parsed == Command::remove_active) {
        responder(bridge::answer_or_failure([&] { return remove_active(request, *m_delivery, *m_routes, m_icons.get()); }));
        return true;
    }
    if (*parsed == Command::show) {
        responder(bridge::answer_or_failure([&] { return show(request, *m_routes, *m_host); }));
        return true;
    }

    // The task owns copies of what it needs, so it may outlive the request and the
    // service object.
    auto source = source_of(request);
    auto task = [command = *parsed, body = std::move(request.body), source = std::move(source),
                 product_name = m_product_name, delivery = m_delivery, routes = m_routes, icons = m_icons,
                 respond = std::move(responder)]() mutable {
        switch (command) {
        case Command::notify:
            respond(bridge::answer_or_failure(
                [&] { return notify(body, std::move(source), product_name, *delivery, *routes, icons.get()); }));
            return;
        case Command::request_permission:
            respond(bridge::ok_json("granted"));
            return;
        case Command::is_permission_granted:
            respond(bridge::ok_json(true));
            return;
        case Command::remove_active:
        case Command::show:
            return;  // answered above
        }
    };
    WorkerPool::shared().spawn(std::move(task));
    return true;
}

}  // namespace kole::notification
