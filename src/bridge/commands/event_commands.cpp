#include "bridge/commands/event_commands.h"

#include "bridge/channel.h"
#include "bridge/command_args.h"
#include "bridge/events/event_name.h"

#include <kole/embedded_scripts.h>

namespace kole::bridge {

namespace {

// The event argument: a name that could never be listened for is refused, so that an
// emit of it does not answer success and reach nobody.
Result<std::string> event_argument(const CommandArgs& args, std::string_view command)
{
    auto event = args.required<std::string>("event");
    if (event && !events::is_valid_event_name(*event))
        return Error(invalid_args_message("event", command, events::invalid_event_name_reason));
    return event;
}

// The target argument, read with the argument error's wording.
Result<events::EventTarget> target_argument(const CommandArgs& args, std::string_view command)
{
    auto value = args.required<Json>("target");
    if (!value)
        return value.error();
    auto target = events::read_event_target(*value);
    if (!target)
        return Error(invalid_args_message("target", command, target.error().message()));
    return target;
}

}  // namespace

std::optional<std::string> EventCommands::initialization_script() const
{
    return std::string(scripts::event_plugin);
}

bool EventCommands::handle_command(std::string_view command, InvokeRequest& request, Responder& responder)
{
    auto run = [&]() -> std::optional<Result<Json>> {
        if (command == "listen")
            return listen(request);
        if (command == "unlisten")
            return unlisten(request);
        if (command == "emit" || command == "emit_to")
            return emit(request, command);
        return std::nullopt;
    };
    auto answer = run();
    if (!answer)
        return false;
    responder(*answer ? ok_json(answer->value()) : failure(answer->error().message()));
    return true;
}

Result<Json> EventCommands::listen(const InvokeRequest& request)
{
    CommandArgs args("listen", request.body);
    auto event = event_argument(args, "listen");
    if (!event)
        return event.error();
    auto target = target_argument(args, "listen");
    if (!target)
        return target.error();
    auto handler = args.required<std::uint32_t>("handler");
    if (!handler)
        return handler.error();
    return Json(m_bus->listen(channel_owner_of(request), *event, *target, *handler));
}

Result<Json> EventCommands::unlisten(const InvokeRequest& request)
{
    CommandArgs args("unlisten", request.body);
    auto event = args.required<std::string>("event");
    if (!event)
        return event.error();
    auto id = args.required<std::uint32_t>("eventId");
    if (!id)
        return id.error();
    m_bus->unlisten(*event, *id);
    return Json(nullptr);
}

Result<Json> EventCommands::emit(const InvokeRequest& request, std::string_view command)
{
    CommandArgs args(command, request.body);
    // emit reaches every listener; emit_to those its target filters in.
    std::optional<events::EventFilter> filter;
    if (command == "emit_to") {
        auto target = target_argument(args, command);
        if (!target)
            return target.error();
        filter = events::EventFilter::emit_to(*target);
    }
    auto event = event_argument(args, command);
    if (!event)
        return event.error();
    auto payload = args.optional<Json>("payload");
    if (!payload)
        return payload.error();
    m_bus->emit(*event, payload->value_or(Json(nullptr)), filter);
    return Json(nullptr);
}

}  // namespace kole::bridge
