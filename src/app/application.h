#pragma once

// The application object: it owns the compiled-in context, the plugins, the runtime
// and the windows for the life of the process, and turns the loop's happenings into
// run events.

#include "app/plugin_store.h"
#include "bridge/channel.h"
#include "bridge/commands/window_host.h"
#include "bridge/events/event_bus.h"
#include "bridge/invoke_channel.h"
#include "bridge/page_document.h"
#include "bridge/scheme_registry.h"
#include "config/app_context.h"
#include "platform/platform.h"

#include <map>
#include <memory>
#include <string>

namespace kole::app {

class Application : public std::enable_shared_from_this<Application> {
public:
    Application(config::AppContext context, std::string invoke_key);

    const config::AppContext& context() const { return m_context; }
    const Url& base_url() const { return m_base_url; }
    const std::string& invoke_key() const { return m_invoke_key; }
    PluginStore& plugins() { return m_plugins; }
    platform::Runtime& runtime() { return *m_runtime; }

    void attach_runtime(std::unique_ptr<platform::Runtime> runtime) { m_runtime = std::move(runtime); }
    // Where the web engine's own notifications for the hosted origin go.
    void set_engine_notifications(std::shared_ptr<platform::EngineNotificationSink> sink)
    {
        m_engine_notifications = std::move(sink);
    }
    const std::shared_ptr<bridge::ChannelDataQueue>& channel_data() const { return m_channel_data; }
    const std::shared_ptr<bridge::events::EventBus>& events() const { return m_events; }

    // Connects the invoke channel; call once the plugins are registered.
    void connect_bridge(std::function<bool(Application&, std::string_view, bridge::InvokeRequest&,
                                           bridge::Responder&)> app_commands);
    // Runs script in the labelled web view. Safe from any thread.
    void evaluate_script(const std::string& label, std::string script);
    // Runs a delivery script in the document it is meant for, and only there: once a
    // new document has committed, or the page's process has died, it is dropped. Safe
    // from any thread.
    void deliver_to_page(const bridge::PageDocument& to, std::string script);
    // Answers a posted message through its reply, in order with the deliveries before
    // it and under the same rule: a document that has gone gets nothing. Safe from any
    // thread.
    void reply_to_page(const bridge::PageDocument& to, platform::MessageReply reply, std::string answer);
    // Brings the labelled window to the front with the keyboard focus. Safe from any thread.
    void bring_to_front(const std::string& label, std::string activation_token);
    // Safe from any thread.
    void set_badge(const std::string& label, platform::AppBadge badge);
    // The windows and web views as the window and menu sets see them.
    bridge::WindowHost window_host();
    // Asks to end the program: the plugins may keep it running, else the loop quits.
    void request_exit();

    // Runs the loop until the last window has gone; returns the loop's exit code after
    // the exit event has been delivered.
    int run();

private:
    struct WindowEntry {
        std::unique_ptr<platform::Window> window;
        std::unique_ptr<platform::WebView> webview;
        std::string window_origin;
        std::shared_ptr<bridge::TopDocument> top;
    };

    WindowEntry* find_window(const std::string& label);
    void on_ready();
    Result<void> setup();
    Result<void> create_window(const config::WindowConfig& config);
    void on_window_event(const std::string& label, const platform::WindowEvent& event);
    void on_drag(const std::string& label, const platform::DragEvent& event);
    void on_window_destroyed(const std::string& label);
    void on_page_load(const std::string& label, bridge::TopDocument& top, platform::PageLoad load,
                      const std::string& url);
    void on_page_process_gone(const std::string& label, bridge::TopDocument& top);
    // Every document of the web view before `current_load` has gone: what they left
    // (listeners, parked bodies, menus) goes too.
    void on_documents_gone(const std::string& label, std::uint64_t current_load);
    platform::CloseDecision on_close_requested(const std::string& label);
    void deliver(bridge::RunEvent event);

    config::AppContext m_context;
    Url m_base_url;
    std::shared_ptr<platform::EngineNotificationSink> m_engine_notifications;
    std::string m_invoke_key;
    PluginStore m_plugins;
    std::unique_ptr<platform::Runtime> m_runtime;
    std::map<std::string, WindowEntry> m_windows;
    std::shared_ptr<bridge::SchemeRegistry> m_schemes = std::make_shared<bridge::SchemeRegistry>();
    std::shared_ptr<bridge::ChannelDataQueue> m_channel_data = std::make_shared<bridge::ChannelDataQueue>();
    std::shared_ptr<bridge::events::EventBus> m_events;
    std::shared_ptr<const bridge::InvokeChannel> m_invoke_channel;
    bool m_setup_done = false;
};

}  // namespace kole::app
