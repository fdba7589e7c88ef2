#include "bridge/invoke_channel.h"

#include "bridge/ipc_request.h"
#include "bridge/ipc_response.h"
#include "bridge/message_post.h"

namespace kole::bridge {

InvokeChannel::InvokeChannel(std::shared_ptr<const Dispatcher> dispatcher, std::shared_ptr<ChannelDataQueue> queue,
                             InvokeChannelHooks hooks)
    : m_dispatcher(std::move(dispatcher))
    , m_queue(std::move(queue))
    , m_hooks(std::move(hooks))
{
}

platform::SchemeScreening InvokeChannel::screen_ipc_request(const std::string& label,
                                                             const platform::SchemeRequest& head) const
{
    if (auto answer = answer_ipc_method(head))
        return std::move(*answer);
    if (!m_hooks.top_document(label))
        return webview_gone_response();
    // A call no grant covers is refused from its headers: not a byte of its body is read.
    return screen_ipc_post(
        head, [this](std::string_view key) { return m_dispatcher->accepts_invoke_key(key); },
        [this, &label](std::string_view cmd, const Url& page_url) {
            // Every web view fills its own window.
            return m_dispatcher->refusal({cmd, page_url, label, label});
        });
}

void InvokeChannel::handle_ipc_request(const std::string& label, platform::SchemeRequest request,
                                       platform::SchemeResponder respond) const
{
    if (auto answer = answer_ipc_method(request)) {
        respond(std::move(*answer));
        return;
    }
    if (!m_hooks.top_document(label)) {
        respond(webview_gone_response());
        return;
    }
    // A large body is taken apart on a worker: parsing JSON of that size would hold
    // the window. The call is dispatched back on the main thread.
    if (request.body.size() > background_parse_bytes && m_hooks.run_in_background && m_hooks.post_to_main) {
        m_hooks.run_in_background([self = shared_from_this(), label, request = std::move(request),
                                   respond = std::move(respond)]() mutable {
            auto parsed = std::make_shared<std::variant<InvokeRequest, platform::SchemeResponse>>(
                parse_ipc_post(std::move(request)));
            self->m_hooks.post_to_main([self, label, parsed, respond = std::move(respond)]() mutable {
                self->dispatch_ipc_call(label, std::move(*parsed), std::move(respond));
            });
        });
        return;
    }
    dispatch_ipc_call(label, parse_ipc_post(std::move(request)), std::move(respond));
}

void InvokeChannel::dispatch_ipc_call(const std::string& label,
                                      std::variant<InvokeRequest, platform::SchemeResponse> parsed,
                                      platform::SchemeResponder respond) const
{
    if (auto* answer = std::get_if<platform::SchemeResponse>(&parsed)) {
        respond(std::move(*answer));
        return;
    }
    // A body parsed on a worker comes back after the web view may have gone.
    const TopDocument* top = m_hooks.top_document(label);
    if (!top) {
        respond(webview_gone_response());
        return;
    }
    // The page URL is the sender's own Origin header, which a frame of another origin
    // cannot make the hosted page's.
    auto& call = std::get<InvokeRequest>(parsed);
    call.webview_label = label;
    call.window_label = label;  // every web view fills its own window
    call.document_load = top->load();
    m_dispatcher->dispatch(std::move(call), [respond = std::move(respond)](InvokeResponse response) {
        respond(ipc_response(std::move(response)));
    });
}

void InvokeChannel::handle_message(const std::string& label, const std::string& text, const std::string& page_url,
                                   platform::MessageReply reply) const
{
    const TopDocument* top = m_hooks.top_document(label);
    if (!top)
        return;
    // Only the committed top document speaks over message-post; a message that comes
    // while another load is pending may be the old page's or the new one's.
    auto url = top->message_sender(page_url);
    if (!url)
        return;
    PageDocument from = channel_owner_of(label, *url, top->load());
    // Refused before it is parsed: a page cannot hold the window with a huge text.
    if (text.size() > max_json_body_bytes) {
        m_hooks.deliver(from, message_post_error_script("message of " + std::to_string(text.size())
                                                        + " bytes is larger than "
                                                        + std::to_string(max_json_body_bytes) + " bytes"));
        return;
    }
    auto message = parse_message_post(text, *url);
    if (!message) {
        m_hooks.deliver(from, message_post_error_script(message.error().message()));
        return;
    }
    auto& call = message->request;
    call.webview_label = label;
    call.window_label = label;
    call.document_load = from.load;

    // What the answer needs of the call: not its body, nor its address, which `from`
    // holds.
    AnswerAddress to {call.callback, call.error, std::move(from)};
    const auto channel = response_channel_for(call.cmd, message->custom_protocol_ipc);
    m_dispatcher->dispatch(std::move(call), [self = shared_from_this(), to = std::move(to), channel,
                                             reply = std::move(reply)](InvokeResponse response) mutable {
        const auto& hooks = self->m_hooks;
        auto answer = message_post_answer(std::move(response), to, channel, *self->m_queue);
        // A callback's answer rides the message's reply where there is one; the
        // response channel's scripts are delivered.
        if (auto* call = std::get_if<CallbackAnswer>(&answer); call && reply && hooks.reply)
            hooks.reply(to.document, std::move(reply), message_post_reply_text(*call));
        else
            hooks.deliver(to.document, message_post_answer_script(std::move(answer)));
    });
}

}  // namespace kole::bridge
