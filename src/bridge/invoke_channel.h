#pragma once

// The shell's end of both transports: the IPC scheme handler and the message-post
// handler. Both turn what the page sent into a call, dispatch it, and carry the answer
// back the way the call came.

#include "bridge/channel.h"
#include "bridge/dispatch.h"
#include "bridge/page_document.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <cstddef>
#include <string>
#include <variant>

namespace kole::bridge {

struct InvokeChannelHooks {
    // The top document of the web view with this label; null when the web view has
    // gone. Main thread.
    std::function<const TopDocument*(const std::string& label)> top_document;
    // Runs a delivery script in the document it is meant for. Safe from any thread; a
    // document or web view that has gone drops it.
    std::function<void(const PageDocument& to, std::string script)> deliver;
    // Hands an answer's text to the reply of the posted message that asked, in order
    // with the deliveries before it. Safe from any thread; a document or web view that
    // has gone drops it, and its reply settles with nothing.
    std::function<void(const PageDocument& to, platform::MessageReply reply, std::string answer)> reply;
    // Run work on a worker thread, and back on the main thread; large JSON bodies are
    // parsed in between. Without them, the work runs at once where it is.
    std::function<void(std::function<void()>)> run_in_background;
    std::function<void(std::function<void()>)> post_to_main;
};

// JSON bodies above this are parsed away from the main thread.
inline constexpr std::size_t background_parse_bytes = std::size_t {1} << 20;

// Held by a shared pointer: a body parsed in the background keeps the channel.
class InvokeChannel : public std::enable_shared_from_this<InvokeChannel> {
public:
    InvokeChannel(std::shared_ptr<const Dispatcher> dispatcher, std::shared_ptr<ChannelDataQueue> queue,
                  InvokeChannelHooks hooks);

    // Decides on an IPC request from its headers, before its body is read. Main thread.
    platform::SchemeScreening screen_ipc_request(const std::string& label, const platform::SchemeRequest& head) const;
    void handle_ipc_request(const std::string& label, platform::SchemeRequest request,
                            platform::SchemeResponder respond) const;
    // `reply` may be empty: then every answer is a delivered script.
    void handle_message(const std::string& label, const std::string& text, const std::string& page_url,
                        platform::MessageReply reply = {}) const;

private:
    void dispatch_ipc_call(const std::string& label, std::variant<InvokeRequest, platform::SchemeResponse> parsed,
                           platform::SchemeResponder respond) const;

    std::shared_ptr<const Dispatcher> m_dispatcher;
    std::shared_ptr<ChannelDataQueue> m_queue;
    InvokeChannelHooks m_hooks;
};

}  // namespace kole::bridge
