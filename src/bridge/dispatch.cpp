#include "bridge/dispatch.h"

#include "bridge/invoke_key.h"

namespace kole::bridge {

void Dispatcher::dispatch(InvokeRequest request, Responder responder) const
{
    if (!invoke_key_matches(m_context.invoke_key, request.invoke_key)) {
        if (m_context.report_dropped)
            m_context.report_dropped("A bridge request carried a wrong invoke key and was dropped.");
        return;
    }

    auto decision = m_context.acl->authorize_command(
        {request.cmd, request.page_url, request.window_label, request.webview_label}, *m_context.schemes);
    if (auto* refused = std::get_if<acl::Refused>(&decision)) {
        responder(failure(std::move(refused->message)));
        return;
    }
    const auto& allowed = std::get<acl::Allowed>(decision);
    if (const auto* command = std::get_if<acl::PluginCommand>(&allowed.target)) {
        if (auto plugin = m_context.find_plugin(command->set_name)) {
            request.cmd = command->command_name;
            if (plugin->handle_command(command->command_name, request, responder))
                return;
        }
    } else if (const auto* command = std::get_if<acl::AppCommand>(&allowed.target)) {
        if (m_context.app_command && m_context.app_command(command->key, request, responder))
            return;
    }
    responder(failure(acl::not_found_message(allowed.target)));
}

}  // namespace kole::bridge
