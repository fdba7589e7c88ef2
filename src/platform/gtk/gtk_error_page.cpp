/*
 * Replaces a failed page load with the shell's own error page and tries the address again.
 * on_load_failed() and page_process_gone() lead to show(), which loads the page and, for failures
 * that may pass, starts a timer through schedule_retry(). The timer or a network change calls
 * retry_now(), and the result comes back as another failure or as a committed load, which ends the
 * retrying. m_failed_url and m_attempt last from one try to the next, so that repeated failures of
 * one address count up.
 */
#include "platform/gtk/gtk_error_page.h"

#include "config/identity.h"

namespace kole::platform::gtk {

namespace {

// Codes of G_IO_ERROR not listed leave the switch and end as other, as do unlisted domains.
window::LoadFailure classify(GError* error)
{
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_HOST_UNREACHABLE:
            return window::LoadFailure::offline;
        case G_IO_ERROR_CONNECTION_REFUSED:
            return window::LoadFailure::connection_refused;
        case G_IO_ERROR_TIMED_OUT:
            return window::LoadFailure::timed_out;
        default:
            break;
        }
    }
    if (error->domain == G_RESOLVER_ERROR)
        return window::LoadFailure::host_not_found;
    if (error->domain == G_TLS_ERROR)
        return window::LoadFailure::secure_connection;
    return window::LoadFailure::other;
}

// Failures that are not the page being unreachable: a navigation the shell or the
// person stopped, or a response that became a download.
bool is_interruption(GError* error)
{
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        || g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        || g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)
        || g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

bool is_web_address(const char* uri)
{
    return g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://");
}

}  // namespace

// The monitor is GLib's shared default and not ours to unref, so the destructor only disconnects
// from it.
GtkErrorPage::GtkErrorPage(WebKitWebView* view)
    : m_view(view)
    , m_monitor(g_network_monitor_get_default())
{
    g_signal_connect(m_view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_monitor, "network-changed", G_CALLBACK(on_network_changed), this);
}

GtkErrorPage::~GtkErrorPage()
{
    // The timer carries a bare pointer to this object and must be gone before it is.
    stop_retrying();
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_monitor, this);
}

void GtkErrorPage::retry_now()
{
    if (!shown())
        return;
    // A retry set off by a network change would otherwise be followed by a second load when the
    // timer fires.
    if (m_timer) {
        g_source_remove(m_timer);
        m_timer = 0;
    }
    webkit_web_view_load_uri(m_view, m_failed_url.c_str());
}

gboolean GtkErrorPage::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data)
{
    auto* self = static_cast<GtkErrorPage*>(data);
    // FALSE leaves the failure to WebKit; TRUE below keeps its own error page from replacing ours.
    if (!uri || !is_web_address(uri) || is_interruption(error))
        return FALSE;
    // Without a network the error's own code says little, so the failure counts as offline
    // whatever it is.
    const auto failure = g_network_monitor_get_network_available(self->m_monitor) ? classify(error)
                                                                                 : window::LoadFailure::offline;
    self->show(uri, failure, error->message);
    return TRUE;
}

void GtkErrorPage::page_process_gone(bool reload)
{
    const char* current = webkit_web_view_get_uri(m_view);
    // The view may have no address yet; url is then empty and a plain reload is the fallback.
    const std::string url = shown() ? m_failed_url : current ? current : "";
    if (reload && !url.empty())
        webkit_web_view_load_uri(m_view, url.c_str());
    else if (reload)
        webkit_web_view_reload(m_view);
    else
        show(url, window::LoadFailure::page_crashed, nullptr);
}

void GtkErrorPage::show(const std::string& url, window::LoadFailure failure, const char* details)
{
    // The same address keeps its count: the first failure waits retry_delay(0), the timer raises
    // m_attempt to 1, and if that load fails too the next wait is retry_delay(1). A different
    // address starts at 0.
    if (url != m_failed_url)
        m_attempt = 0;
    m_failed_url = url;
    const std::string html =
        window::error_page_html({config::product_name, url, failure, details ? details : ""});
    // Has to be set before the load, whose commit on_load_changed() would otherwise take for
    // another document and stop the retrying.
    m_loading_error_page = true;
    // The error page takes the failing address's place in the history; with no base
    // address its document is about:blank, an origin no grant covers.
    webkit_web_view_load_alternate_html(m_view, html.c_str(), url.c_str(), nullptr);
    if (window::retries_by_itself(failure))
        schedule_retry();
    else if (m_timer) {
        g_source_remove(m_timer);
        m_timer = 0;
    }
}

void GtkErrorPage::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<GtkErrorPage*>(data);
    // Earlier events do not count: a retry that has merely started may still fail, and clearing
    // m_failed_url then would lose the number of attempts.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    if (self->m_loading_error_page) {
        self->m_loading_error_page = false;
        return;
    }
    // Another document made it: the error page is gone, and with it the retrying.
    self->stop_retrying();
}

void GtkErrorPage::on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer data)
{
    auto* self = static_cast<GtkErrorPage*>(data);
    // A change of network may be the one that makes the server reachable again.
    if (available && g_network_monitor_get_connectivity(monitor) != G_NETWORK_CONNECTIVITY_LOCAL) {
        // The old waiting time says nothing about the new network, so a further failure waits
        // retry_delay(0) again.
        self->m_attempt = 0;
        self->retry_now();
    }
}

gboolean GtkErrorPage::on_retry_timer(gpointer data)
{
    auto* self = static_cast<GtkErrorPage*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; retry_now() then
    // does not remove it, and the next failure can set a new timer.
    self->m_timer = 0;
    ++self->m_attempt;
    self->retry_now();
    return G_SOURCE_REMOVE;
}

void GtkErrorPage::schedule_retry()
{
    // One timer at a time. A pending one serves a new address too, because retry_now() reads
    // m_failed_url when it fires.
    if (m_timer)
        return;
    // The count is passed on as seconds, so retry_delay() must return its duration in that unit.
    m_timer = g_timeout_add_seconds(static_cast<guint>(window::retry_delay(m_attempt).count()), on_retry_timer, this);
}

void GtkErrorPage::stop_retrying()
{
    if (m_timer)
        g_source_remove(m_timer);
    m_timer = 0;
    m_failed_url.clear();
    m_attempt = 0;
}

}  // namespace kole::platform::gtk
