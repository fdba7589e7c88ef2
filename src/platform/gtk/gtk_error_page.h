#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace kole::platform::gtk {

// Shows the shell's own error page when a page cannot be loaded, and loads the
// page again: at once when the network comes back, and every few seconds for a
// while. The error page is a document of its own (about:blank), so it never runs
// on the failing page's origin and the bridge grants it nothing.
class GtkErrorPage {
public:
    explicit GtkErrorPage(WebKitWebView* view);
    ~GtkErrorPage();
    GtkErrorPage(const GtkErrorPage&) = delete;
    GtkErrorPage& operator=(const GtkErrorPage&) = delete;

    // True while the error page stands in for a page.
    bool shown() const { return !m_failed_url.empty(); }
    // Loads the page that failed again.
    void retry_now();

private:
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static gboolean on_retry_timer(gpointer self);

    void show(const std::string& url, GError* error);
    void schedule_retry();
    void stop_retrying();

    WebKitWebView* m_view;
    GNetworkMonitor* m_monitor;
    std::string m_failed_url;
    unsigned m_attempt = 0;
    guint m_timer = 0;
    bool m_loading_error_page = false;
};

}  // namespace kole::platform::gtk
