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
#include <string>

namespace kole::bridge {

struct InvokeChannelHooks {
    // The top document of the web view with this label; null when the web view has
    // gone. Main thread.
    std::function<const TopDocument*(const std::string& label)> top_document;
    // Runs a delivery script in the document it is meant for. Safe from any thread; a
    // document or web view that has gone drops it.
    std::function<void(const PageDocument& to, std::string script)> deliver;
};

class InvokeChannel {
public:
    InvokeChannel(std::shared_ptr<const Dispatcher> dispatcher, std::shared_ptr<ChannelDataQueue> queue,
                  InvokeChannelHooks hooks);

    void handle_ipc_request(const std::string& label, platform::SchemeRequest request,
                            platform::SchemeResponder respond) const;
    void handle_message(const std::string& label, const std::string& text, const std::string& page_url) const;

private:
    std::shared_ptr<const Dispatcher> m_dispatcher;
    std::shared_ptr<ChannelDataQueue> m_queue;
    InvokeChannelHooks m_hooks;
};

}  // namespace kole::bridge
