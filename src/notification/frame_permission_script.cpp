#include "notification/frame_permission_script.h"

#include "bridge/callback_script.h"

#include <kole/embedded_scripts.h>
#include <nlohmann/json.hpp>

#include <string_view>

namespace kole::notification {

std::string frame_notification_permission_script(const std::string& granted_origin)
{
    constexpr std::string_view placeholder = "\"__GRANTED_ORIGIN__\"";
    std::string script(scripts::frame_notification_permission);
    if (const auto at = script.find(placeholder); at != std::string::npos)
        script.replace(at, placeholder.size(), bridge::script_safe_json(nlohmann::json(granted_origin).dump()));
    return script;
}

}  // namespace kole::notification
