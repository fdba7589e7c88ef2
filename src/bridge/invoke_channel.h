#pragma once

// The shell's end of both transports: the IPC scheme handler and the message-post
// handler. Both turn what the page sent into a call, dispatch it, and carry the answer
// back the way the call came.

#include "bridge/channel.h"
#include "bridge/dispatch.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <string>

namespace kole::bridge {

struct InvokeChannelHooks {
    // Whether the web view with this label still exists. Main thread.
    std::function<bool(const std::string& label)> webview_exists;
    // Runs script in that web view. Safe from any thread; a gone web view drops it.
    std::function<void(const std::string& label, std::string script)> evaluate;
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
