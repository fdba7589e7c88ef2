#pragma once

#include "window/error_page.h"

#include <webkit2/webkit2.h>

#include <string>

namespace kole::platform::gtk {

// Shows the shell's own error page when a page cannot be loaded, and loads the
// page again: at once when the network changes, and by itself every few seconds,
// then every half minute, for as long as the error page is shown. The error page
// stands at the failing page's place in the history, so Back, Forward and Reload
// behave as on that page; its document is about:blank, never the failing page's
// origin, so the bridge grants it nothing.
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
    // The page's process died. The current page is loaded again when `reload` is
    // allowed; otherwise the error page waits for the person to try again.
    void page_process_gone(bool reload);

private:
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static gboolean on_retry_timer(gpointer self);

    void show(const std::string& url, window::LoadFailure failure, const char* details);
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
