#include "notification/notification_service.h"

#include "base/worker_pool.h"
#include "bridge/command_args.h"
#include "bridge/dispatch.h"
#include "notification/notification_options.h"

#include <kole/embedded_scripts.h>

#include <utility>

namespace kole::notification {

namespace {

using bridge::Json;

constexpr std::string_view platform_flag = "__TEMPLATE_windows__";
constexpr std::string_view options_key = "options";
constexpr std::string_view notify_command = "notify";

enum class Command { notify, request_permission, is_permission_granted };

std::optional<Command> parse_command(std::string_view name)
{
    if (name == "notify")
        return Command::notify;
    if (name == "request_permission")
        return Command::request_permission;
    if (name == "is_permission_granted")
        return Command::is_permission_granted;
    return std::nullopt;
}

bridge::InvokeResponse notify(const bridge::InvokeBody& body, const std::optional<std::string>& product_name,
                              platform::ToastDelivery& delivery)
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
    if (auto shown = delivery.show_toast(request); !shown)
        return bridge::failure(shown.error().message());
    return bridge::ok_json(nullptr);
}

}  // namespace

std::string notification_interface_script()
{
    std::string script(scripts::notification_interface);
    constexpr std::string_view value = "true";
    for (auto at = script.find(platform_flag); at != std::string::npos; at = script.find(platform_flag, at))
        script.replace(at, platform_flag.size(), value);
    return script;
}

NotificationService::NotificationService(std::optional<std::string> product_name,
                                         std::shared_ptr<platform::ToastDelivery> delivery)
    : m_product_name(std::move(product_name))
    , m_delivery(std::move(delivery))
    , m_script(notification_interface_script())
{
}

void NotificationService::on_event(const bridge::RunEvent& event)
{
    if (event.kind == bridge::RunEvent::Kind::exit)
        m_delivery->flush(exit_flush_limit);
}

bool NotificationService::handle_command(std::string_view command, bridge::InvokeRequest& request,
                                         bridge::Responder& responder)
{
    auto parsed = parse_command(command);
    if (!parsed)
        return false;

    // The task owns copies of what it needs, so it may outlive the request and the
    // service object.
    auto task = [command = *parsed, body = std::move(request.body), product_name = m_product_name,
                 delivery = m_delivery, respond = std::move(responder)]() {
        switch (command) {
        case Command::notify:
            respond(bridge::answer_or_failure([&] { return notify(body, product_name, *delivery); }));
            return;
        case Command::request_permission:
            respond(bridge::ok_json("granted"));
            return;
        case Command::is_permission_granted:
            respond(bridge::ok_json(true));
            return;
        }
    };
    WorkerPool::shared().spawn(std::move(task));
    return true;
}

}  // namespace kole::notification
