/*
 * Answers the page command that drops an object from the shared resource table. Other command
 * names return false with the responder unused, so the dispatcher can report them as not found.
 */
#include "bridge/commands/resource_commands.h"

#include "bridge/command_args.h"

namespace kole::bridge {

bool ResourceCommands::handle_command(std::string_view command, InvokeRequest& request, Responder& responder)
{
    if (command != "close")
        return false;
    CommandArgs args(command, request.body);
    auto rid = args.required<std::uint32_t>("rid");
    if (!rid)
        responder(failure(rid.error().message()));
    else if (!m_table->close(*rid))
        responder(failure(invalid_resource_message(*rid)));
    else
        responder(ok_json(nullptr));
    return true;
}

}  // namespace kole::bridge
