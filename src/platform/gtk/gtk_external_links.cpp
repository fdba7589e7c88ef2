/*
 * Steers navigations meant for other programs away from the web view. The constructor hooks the
 * view's policy signal, and each navigation with an address is then tested against the list of own
 * schemes. A match is cancelled in the view; if a person's gesture started it, the address is also
 * launched asynchronously, and a failed launch ends as a logged warning. The object keeps a bare
 * pointer to the view, so the view must outlive it.
 */
#include "platform/gtk/gtk_external_links.h"

#include "platform/gtk/glib_ptr.h"
#include "window/external_links.h"

namespace kole::platform::gtk {

namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data)
{
    GCharPtr uri(static_cast<char*>(data));
    GError* raw_error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &raw_error)) {
        GErrorPtr error(raw_error);
        g_warning("no program opened %s: %s", uri.get(), error->message);
    }
}

void open_in_default_handler(WebKitWebView* view, const char* uri)
{
    auto context = adopt(gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view))));
    // The launch finishes after this returns, when the request that owns `uri` may be gone, so the
    // callback gets its own copy and frees it.
    g_app_info_launch_default_for_uri_async(uri, G_APP_LAUNCH_CONTEXT(context.get()), nullptr, on_launched,
                                            g_strdup(uri));
}

}  // namespace

GtkExternalLinks::GtkExternalLinks(WebKitWebView* view, std::vector<std::string> own_schemes)
    : m_view(view)
    , m_own_schemes(std::move(own_schemes))
{
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
}

GtkExternalLinks::~GtkExternalLinks()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
}

gboolean GtkExternalLinks::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<GtkExternalLinks*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !window::opens_in_other_program(uri, self->m_own_schemes))
        return FALSE;
    // WebKit would replace the page with its own error page; the page stays instead.
    if (webkit_navigation_action_is_user_gesture(action))
        open_in_default_handler(view, uri);
    // Reached without a gesture too: a script's jump to such an address launches nothing and is
    // still cancelled.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace kole::platform::gtk
