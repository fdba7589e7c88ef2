#pragma once

// What the window and menu sets reach of the running application: its windows, their
// web views and the runtime. Every member is called on the main thread only, where
// command handlers run.

#include "bridge/page_document.h"
#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace kole::bridge {

struct WindowHost {
    // The labels of the open windows, in label order.
    std::function<std::vector<std::string>()> labels;
    // The window or web view under a label; nullptr when there is none.
    std::function<platform::Window*(const std::string& label)> window;
    std::function<platform::WebView*(const std::string& label)> webview;
    std::function<platform::Runtime*()> runtime;
    // Runs a delivery script in the document it is meant for; dropped once that
    // document has gone.
    std::function<void(const PageDocument& to, std::string script)> deliver;
    // Asks the application to end, as closing its last window does.
    std::function<void()> request_exit;
};

}  // namespace kole::bridge
