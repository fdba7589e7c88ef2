/*
 * Connects a web view's notification signals to the shell. attach_engine_notifications() hangs an
 * EngineBox on the view, and the handlers read the granted origin and the sink from its state. A
 * notification the page shows goes to the sink, and its id and a reference are kept in the shown
 * map. A close can come from either side: whichever is first removes the entry and tells the
 * other, so it is not echoed back. Events from the desktop are posted to the main thread and act
 * only if the state and the entry still exist.
 */
#include "platform/gtk/gtk_engine_notifications.h"

#include "platform/gtk/gtk_runtime.h"

#include <cstring>
#include <map>
#include <utility>

namespace kole::platform::gtk {

namespace {

// The view's signal handlers and each notification's "closed" handler point into this by bare
// address, so it must not move while they are connected.
struct EngineState {
    GtkRuntime* runtime = nullptr;
    std::string label;
    std::string origin;
    std::shared_ptr<EngineNotificationSink> sink;
    // WebKit's notifications on the desktop, each with a reference, by the shell's id.
    std::map<WebKitNotification*, std::uint64_t> shown;

    ~EngineState()
    {
        // Disconnect first: a reference held elsewhere can keep the notification alive, and its
        // "closed" signal would then reach a destroyed state.
        for (auto& [notification, id] : shown) {
            g_signal_handlers_disconnect_by_data(notification, this);
            g_object_unref(notification);
        }
    }

    // Forgets a notification; false when it was not followed.
    bool forget(WebKitNotification* notification, std::uint64_t* id = nullptr)
    {
        // The reference dropped at the end may be the last one, so a caller that goes on using the
        // notification needs its own. The id is copied out before the entry is erased.
        auto at = shown.find(notification);
        if (at == shown.end())
            return false;
        if (id)
            *id = at->second;
        shown.erase(at);
        g_signal_handlers_disconnect_by_data(notification, this);
        g_object_unref(notification);
        return true;
    }
};

// Owned by the web view's data, so the state goes with the view.
struct EngineBox {
    // Shared only so that desktop events can hold a weak_ptr: once the view's data is deleted,
    // lock() gives null and late events do nothing.
    std::shared_ptr<EngineState> state;
};

// Compares whole strings, so state.origin must be spelled as WebKit writes an origin; one with a
// trailing slash or a path would not match. A missing origin on either side is refused.
bool is_granted(const EngineState& state, WebKitSecurityOrigin* origin)
{
    if (!origin || state.origin.empty())
        return false;
    char* text = webkit_security_origin_to_string(origin);
    const bool granted = text && state.origin == text;
    g_free(text);
    return granted;
}

constexpr const char* box_key = "kole-engine-notifications";

void on_initialize_permissions(WebKitWebContext* context, gpointer view)
{
    const auto* box = static_cast<EngineBox*>(g_object_get_data(G_OBJECT(view), box_key));
    if (!box)
        return;
    const auto& state = *box->state;
    if (state.origin.empty())
        return;
    auto* origin = webkit_security_origin_new_for_uri(state.origin.c_str());
    // The list and the origin remain ours after the call, so both are released below.
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
}

// The granted origin never asks; any other that does is refused.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    // FALSE leaves other kinds of request, such as geolocation, to other handlers or WebKit's
    // default.
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

// navigator.permissions.query: the same answer the page's Notification.permission gives.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data)
{
    const char* name = webkit_permission_state_query_get_name(query);
    if (!name || std::strcmp(name, "notifications") != 0)
        return FALSE;
    const auto& state = *static_cast<EngineState*>(data);
    // Answers denied rather than prompt, since on_permission_request() would refuse a request
    // anyway.
    webkit_permission_state_query_finish(query, is_granted(state, webkit_permission_state_query_get_security_origin(query))
                                                    ? WEBKIT_PERMISSION_STATE_GRANTED
                                                    : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

// The engine closed its notification itself (close(), a replacement, a page that went).
void on_engine_closed(WebKitNotification* notification, gpointer data)
{
    auto& state = *static_cast<EngineState*>(data);
    std::uint64_t id = 0;
    // Tells the sink only when the entry was still there. sink is not null here, as
    // on_show_notification() connects this handler only after using it.
    if (state.forget(notification, &id))
        state.sink->withdraw(id);
}

std::string text_of(const gchar* text)
{
    return text ? text : "";
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data)
{
    auto& box = *static_cast<EngineBox*>(data);
    auto& state = *box.state;
    if (!state.sink)
        return FALSE;
    EngineNotification shown {state.label, state.origin, text_of(webkit_notification_get_title(notification)),
                              text_of(webkit_notification_get_body(notification)),
                              text_of(webkit_notification_get_tag(notification))};
    // The desktop's events arrive on any thread; WebKit hears them on the main thread,
    // and only while the view and its notification are still there.
    std::weak_ptr<EngineState> weak = box.state;
    // Captured as a bare pointer, so the runtime has to outlive any event the sink may still send.
    auto* runtime = state.runtime;
    EngineNotificationEvents events;
    events.clicked = [runtime, weak, notification] {
        runtime->post([weak, notification] {
            // notification is a bare pointer and serves only as a key until contains() finds it;
            // the entry's reference then keeps it valid.
            if (auto state = weak.lock(); state && state->shown.contains(notification))
                webkit_notification_clicked(notification);
        });
    };
    events.closed = [runtime, weak, notification] {
        runtime->post([weak, notification] {
            auto state = weak.lock();
            if (!state || !state->shown.contains(notification))
                return;
            // forget() drops the map's reference, so this one keeps the notification valid for the
            // close call. Forgetting comes first because it disconnects on_engine_closed(), which
            // would otherwise withdraw from the desktop what has just closed there.
            g_object_ref(notification);
            state->forget(notification);
            webkit_notification_close(notification);
            g_object_unref(notification);
        });
    };
    const auto id = state.sink->show(std::move(shown), std::move(events));
    state.shown.emplace(WEBKIT_NOTIFICATION(g_object_ref(notification)), id);
    g_signal_connect(notification, "closed", G_CALLBACK(on_engine_closed), &state);
    return TRUE;
}

}  // namespace

void attach_engine_notifications(WebKitWebContext* context, WebKitWebView* view, GtkRuntime& runtime,
                                 const std::string& label, const std::string& origin,
                                 std::shared_ptr<EngineNotificationSink> sink)
{
    auto* box = new EngineBox {std::make_shared<EngineState>()};
    auto& state = *box->state;
    state.runtime = &runtime;
    state.label = label;
    state.origin = origin;
    state.sink = std::move(sink);
    // From here the view owns the box, and deleting it destroys the state.
    g_object_set_data_full(G_OBJECT(view), box_key, box,
                           [](gpointer data) { delete static_cast<EngineBox*>(data); });
    // The context belongs to this view alone and goes with it.
    g_signal_connect_object(context, "initialize-notification-permissions", G_CALLBACK(on_initialize_permissions),
                            view, G_CONNECT_DEFAULT);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), &state);
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), box);
}

}  // namespace kole::platform::gtk
