#pragma once

// Turns one window record into a native window whose whole client area is a web
// view, prepared with its profile, settings, schemes, hooks and start-up scripts.

#include "base/result.h"
#include "config/app_context.h"
#include "platform/platform.h"
#include "window/asset_scheme.h"
#include "window/startup_scripts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kole::window {

// What the rest of the shell plugs into every web view.
struct WebViewServices {
    platform::ProfileFolders profile;
    StartupScriptParts scripts;
    // Extra custom schemes after the asset scheme (the bridge's IPC scheme).
    std::vector<std::pair<std::string, platform::SchemeHandler>> schemes;
    std::vector<std::pair<std::string, platform::SchemeScreen>> scheme_screens;
    std::function<void(std::string message, std::string page_url, platform::MessageReply reply)> on_message;
    std::function<bool(const std::string& url)> on_navigation;
    std::function<void(platform::PageLoad, const std::string& url)> on_page_load;
    // The page's process died; told before the page is loaded again (or not).
    std::function<void()> on_page_process_gone;
    std::function<void(const platform::DragEvent&)> on_drag;
    std::string notification_origin;
    std::shared_ptr<platform::EngineNotificationSink> engine_notifications;
    window::DebugLog asset_debug_log;
};

struct CreatedWindow {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> webview;
    std::string window_origin;
};

Result<CreatedWindow> create_window(platform::Runtime& runtime, const config::AppContext& context,
                                    const config::WindowConfig& config, const Url& base_url,
                                    WebViewServices services, platform::WindowCallbacks callbacks);

// The settings a window record asks of its web view.
platform::WebViewSettings webview_settings(const config::WindowConfig& config);

}  // namespace kole::window
