#pragma once

// The runtime's own notifications (a same-origin frame's, a worker's, a service
// worker's), raised by ICoreWebView2_24's NotificationReceived: those of the hosted
// origin are taken over and shown as the shell's toasts through the engine
// notification sink, and what becomes of each toast is reported back to the runtime.
// Those of any other origin are left to the runtime, which was denied their permission.

#include "platform/engine_notification.h"
#include "platform/win32/webview2.h"

#include <functional>
#include <memory>
#include <string>

namespace kole::platform::win32 {

struct RuntimeNotifications {
    std::string label;   // the web view
    std::string origin;  // the one granted the notification permission
    std::shared_ptr<EngineNotificationSink> sink;
    // Queues work for the main thread; safe from any thread.
    std::function<void(std::function<void()>)> post;
};

// Subscribes to NotificationReceived. A runtime without ICoreWebView2_24 keeps its own
// behaviour, and S_OK is returned.
HRESULT take_over_runtime_notifications(ICoreWebView2& webview, RuntimeNotifications setup);

}  // namespace kole::platform::win32
