#include "bridge/events/event_scripts.h"

#include "bridge/callback_script.h"
#include "bridge/events/event_name.h"
#include "bridge/json_text.h"
#include "bridge/message_post.h"
#include "config/naming.h"

#include <kole/embedded_scripts.h>

#include <cassert>
#include <vector>

namespace kole::bridge::events {

std::string listen_script(std::string_view event, ListenerId id, const EventTarget& target, std::uint32_t handler)
{
    // The file is one function expression; the call with this listener's values follows it.
    std::string_view function = scripts::event_listen;
    function = function.substr(0, function.find_last_not_of(" \n") + 1);
    std::string script(function);
    script.append("(").append(script_string_literal(event));
    script.append(", ").append(std::to_string(id));
    script.append(", ").append(script_safe_json(write_json_lossy(event_target_json(target))));
    script.append(", ").append(std::to_string(handler)).append(");");
    return script;
}

std::string delivery_script(std::string_view event, const nlohmann::json& payload, std::span<const ListenerId> ids)
{
    // The name sits between single quotes as it is: only checked names get here.
    assert(is_valid_event_name(event));
    std::string script = "(function () { const fn = window['";
    script.append(naming::event_dispatch_function).append("']; fn && fn({event: '").append(event);
    // A member named "__proto__" must reach the listener as a member: the same form as answers.
    script.append("', payload: ").append(json_script_value(write_json_lossy(payload))).append("}, ");
    script.append(nlohmann::json(std::vector<ListenerId>(ids.begin(), ids.end())).dump()).append(") })()");
    return script;
}

}  // namespace kole::bridge::events
