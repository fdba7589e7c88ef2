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

void InvokeChannel::handle_ipc_request(const std::string& label, platform::SchemeRequest request,
                                       platform::SchemeResponder respond) const
{
    if (auto answer = answer_ipc_method(request)) {
        respond(std::move(*answer));
        return;
    }
    const TopDocument* top = m_hooks.top_document(label);
    if (!top) {
        respond(webview_gone_response());
        return;
    }
    auto parsed = parse_ipc_post(std::move(request));
    if (auto* answer = std::get_if<platform::SchemeResponse>(&parsed)) {
        respond(std::move(*answer));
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

void InvokeChannel::handle_message(const std::string& label, const std::string& text,
                                   const std::string& page_url) const
{
    const TopDocument* top = m_hooks.top_document(label);
    if (!top)
        return;
    // Only the committed top document speaks over message-post; a message that comes
    // while another load is pending may be the old page's or the new one's.
    auto url = top->message_sender(page_url);
    if (!url)
        return;
    InvokeRequest sender;
    sender.page_url = *url;
    sender.webview_label = label;
    sender.document_load = top->load();
    const PageDocument from = channel_owner_of(sender);
    auto message = parse_message_post(text, *url);
    if (!message) {
        m_hooks.deliver(from, message_post_error_script(message.error().message()));
        return;
    }
    auto& call = message->request;
    call.webview_label = label;
    call.window_label = label;
    call.document_load = from.load;

    // What the answer needs of the call, without its body.
    InvokeRequest reply_to;
    reply_to.cmd = call.cmd;
    reply_to.callback = call.callback;
    reply_to.error = call.error;
    reply_to.page_url = call.page_url;
    reply_to.webview_label = call.webview_label;
    reply_to.document_load = call.document_load;
    const auto channel = response_channel_for(call.cmd, message->custom_protocol_ipc);
    m_dispatcher->dispatch(std::move(call), [reply_to = std::move(reply_to), channel, queue = m_queue,
                                             deliver = m_hooks.deliver, from](InvokeResponse response) {
        deliver(from, message_post_response_script(std::move(response), reply_to, channel, *queue));
    });
}

}  // namespace kole::bridge
