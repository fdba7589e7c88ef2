#include "bridge/commands/app_commands.h"

#include "bridge/commands/bundle_type.h"
#include "kole/build_info.h"

namespace kole::bridge {

AppCommands::AppCommands(const config::AppContext& context)
    : m_version(context.package.version.to_string())
    , m_name(context.package.name)
    , m_identifier(context.config.identifier)
{
}

bool AppCommands::handle_command(std::string_view command, InvokeRequest&, Responder& responder)
{
    Json answer;
    if (command == "version")
        answer = m_version;
    else if (command == "name")
        answer = m_name;
    else if (command == "orvel_version")
        answer = build_info::project_version;
    else if (command == "identifier")
        answer = m_identifier;
    else if (command == "bundle_type")
        answer = bundle_type() ? Json(*bundle_type()) : Json(nullptr);
    else if (command == "supports_multiple_windows")
        answer = true;
    else
        return false;  // register_listener and remove_listener have no handler here
    responder(ok_json(answer));
    return true;
}

}  // namespace kole::bridge
