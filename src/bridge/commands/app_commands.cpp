#include "bridge/commands/app_commands.h"

#include "bridge/commands/bundle_type.h"
#include "kole/build_info.h"

namespace kole::bridge {

AppCommands::AppCommands(const config::AppContext& context)
    : m_version_json(Json(context.package.version.to_string()).dump())
    , m_name_json(Json(context.package.name).dump())
    , m_identifier_json(Json(context.config.identifier).dump())
    , m_runtime_version_json(Json(build_info::project_version).dump())
{
}

bool AppCommands::handle_command(std::string_view command, InvokeRequest&, Responder& responder)
{
    std::string_view answer;
    if (command == "version")
        answer = m_version_json;
    else if (command == "name")
        answer = m_name_json;
    else if (command == "orvel_version")
        answer = m_runtime_version_json;
    else if (command == "identifier")
        answer = m_identifier_json;
    else if (command == "bundle_type") {
        responder(ok_json(bundle_type() ? Json(*bundle_type()) : Json(nullptr)));
        return true;
    } else if (command == "supports_multiple_windows")
        answer = "true";
    else
        return false;  // register_listener and remove_listener have no handler here
    responder(InvokeOkJson {std::string(answer), true});
    return true;
}

}  // namespace kole::bridge
