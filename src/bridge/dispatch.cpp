/*
 * Takes a page's request to the command that answers it: the invoke key is checked, the access
 * rules decide, and the plugin or application command they resolved to runs. A wrong key ends the
 * request with no response at all, while a refusal, an exception or an unhandled command becomes a
 * failure. A command that returns true is left to answer through its responder.
 */
#include "bridge/dispatch.h"

#include "bridge/invoke_key.h"

#include <atomic>
#include <exception>
#include <memory>

namespace kole::bridge {

namespace {

// A responder that answers at most once, so that a command which throws after it has
// answered (or after handing its responder to a task) is not answered twice.
Responder answer_once(Responder responder)
{
    // Shared by every copy of the returned responder, so an answer through one copy silences the
    // others.
    struct State {
        std::atomic<bool> answered {false};
        Responder responder;
    };
    auto state = std::make_shared<State>();
    state->responder = std::move(responder);
    return [state](InvokeResponse response) {
        // `exchange` sets the flag and yields its old value in one step, so when two threads
        // answer at once just one of them sees false.
        if (!state->answered.exchange(true))
            state->responder(std::move(response));
    };
}

// The text a page sees when its command threw instead of answering.
std::string thrown_message(std::exception_ptr thrown)
{
    try {
        // Rethrowing gives access to the object behind the pointer; whatever does not derive from
        // std::exception gets the general text.
        std::rethrow_exception(std::move(thrown));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the command failed with an unknown error";
    }
}

}  // namespace

// Covers only what is thrown while `command` runs, not work it leaves to another thread.
InvokeResponse answer_or_failure(const std::function<InvokeResponse()>& command)
{
    try {
        return command();
    } catch (...) {
        return failure(thrown_message(std::current_exception()));
    }
}

bool Dispatcher::accepts_invoke_key(std::string_view key) const
{
    if (invoke_key_matches(m_context.invoke_key, key))
        return true;
    if (m_context.report_dropped)
        m_context.report_dropped("A bridge request carried a wrong invoke key and was dropped.");
    return false;
}

// Asks the same rules as dispatch but runs nothing; nullopt means the request is allowed.
std::optional<InvokeResponse> Dispatcher::refusal(const acl::CommandRequest& request) const
{
    auto decision = m_context.acl->decide(request, *m_context.schemes);
    if (const auto* refused = std::get_if<acl::Refused>(decision.get()))
        return failure(refused->message);
    return std::nullopt;
}

void Dispatcher::dispatch(InvokeRequest request, Responder responder) const
{
    if (!accepts_invoke_key(request.invoke_key))
        return;

    auto decision = m_context.acl->decide(
        {request.cmd, request.page_url, request.window_label, request.webview_label}, *m_context.schemes);
    if (const auto* refused = std::get_if<acl::Refused>(decision.get())) {
        responder(failure(refused->message));
        return;
    }
    // Refers into `decision`, which must stay alive to the end, where the not-found message still
    // reads the target.
    const auto& allowed = std::get<acl::Allowed>(*decision);
    Responder once = answer_once(std::move(responder));
    try {
        if (const auto* command = std::get_if<acl::PluginCommand>(&allowed.target)) {
            if (auto plugin = m_context.find_plugin(command->set_name)) {
                // From here the request carries the command name the rules resolved, the same one
                // passed as the first argument.
                request.cmd = command->command_name;
                // The handler takes the responder by mutable reference and may move it away, so it
                // gets a copy; `once` stays usable for the catch block and the last line.
                Responder handed = once;
                if (plugin->handle_command(command->command_name, request, handed))
                    return;
            }
        } else if (const auto* command = std::get_if<acl::AppCommand>(&allowed.target)) {
            Responder handed = once;
            if (m_context.app_command && m_context.app_command(command->key, request, handed))
                return;
        }
    } catch (...) {
        once(failure(thrown_message(std::current_exception())));
        return;
    }
    // Reached when the plugin is not found, no application handler is set, or the handler returned
    // false. If a handler returned false after answering, this second answer is dropped.
    once(failure(acl::not_found_message(allowed.target)));
}

}  // namespace kole::bridge
