/*
 * Routes a web view's permission requests and state queries to a permission gate, which can ask
 * the person through the GTK dialog defined here. One object holding the prompter, the store and
 * the gate is tied to the view, and the signal handlers share it. A request is kept open until the
 * gate calls back with its decision, so it can wait while a dialog is up. Committed documents and
 * a dead web process are reported to the gate too, which keeps it in step with the view.
 */
#include "platform/gtk/gtk_site_permissions.h"

#include "permission/permission_gate.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace kole::platform::gtk {

namespace {

using permission::Answer;
using permission::Kind;
using permission::Kinds;

// A modal message dialog on the shell's window. Block is the default button, and
// Escape or closing the dialog answers Block.
class DialogPrompter final : public permission::Prompter {
public:
    explicit DialogPrompter(GtkWindow* parent) : m_parent(parent) {}
    // Takes an open dialog down with its handlers, which would otherwise keep a pointer to a
    // destroyed prompter.
    ~DialogPrompter() override { withdraw(); }

    void ask(const permission::Prompt& prompt, std::function<void(Answer)> answered) override
    {
        // One dialog at a time: an earlier question is taken away and its callback dropped without
        // being called.
        withdraw();
        m_answered = std::move(answered);
        const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
        // The message goes in through "%s" because the parameter is a printf format; a percent
        // sign in the text would otherwise be read as a directive.
        auto* dialog = gtk_message_dialog_new(m_parent, flags, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                              prompt.message.c_str());
        // The title is what a window list and the window manager's frame show.
        gtk_window_set_title(GTK_WINDOW(dialog), prompt.message.c_str());
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), prompt.block.c_str(), GTK_RESPONSE_REJECT, prompt.allow.c_str(),
                               GTK_RESPONSE_ACCEPT, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
        g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), this);
        m_dialog = dialog;
        gtk_widget_show(dialog);
        if (auto* block = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT))
            gtk_widget_grab_focus(block);
    }

    void withdraw() override
    {
        m_answered = nullptr;
        // The member is emptied and the handlers are removed before the dialog is destroyed, so
        // on_destroy() does not run for a dialog taken down here.
        if (auto* dialog = std::exchange(m_dialog, nullptr)) {
            g_signal_handlers_disconnect_by_data(dialog, this);
            gtk_widget_destroy(dialog);
        }
    }

private:
    static void on_response(GtkDialog*, gint response, gpointer data)
    {
        auto& self = *static_cast<DialogPrompter*>(data);
        // The callback is moved out first, because withdraw() clears the member. It is called
        // last, when the prompter is empty again and ask() can fill it anew.
        auto answered = std::move(self.m_answered);
        self.withdraw();
        // May ask again at once: the next request's dialog opens from here.
        if (answered)
            answered(response == GTK_RESPONSE_ACCEPT ? Answer::allow : Answer::block);
    }

    // The window went with the dialog on it; the view goes too, and nobody answers.
    static void on_destroy(GtkWidget*, gpointer data)
    {
        auto& self = *static_cast<DialogPrompter*>(data);
        self.m_dialog = nullptr;
        self.m_answered = nullptr;
    }

    GtkWindow* m_parent;
    GtkWidget* m_dialog = nullptr;
    std::function<void(Answer)> m_answered;
};

// The gate is built from the store and the prompter, so it must stay declared after them; members
// are then also destroyed in the reverse order, the gate first.
struct SitePermissions {
    SitePermissions(GtkWindow* parent, const std::string& origin, const std::filesystem::path& answers_file)
        : prompter(parent)
        , store(answers_file, [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); })
        , gate(origin, store, prompter)
    {
    }

    DialogPrompter prompter;
    permission::PermissionStore store;
    permission::PermissionGate gate;
};

constexpr const char* box_key = "kole-site-permissions";

// What the request asks for; none for the kinds nobody is asked about.
Kinds kinds_of_request(WebKitPermissionRequest* request)
{
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        Kinds kinds;
        // A display request counts as screen capture and not as camera. Sound is tested
        // separately, so a page asking for video and audio yields camera and microphone in one
        // request.
        if (webkit_user_media_permission_is_for_display_device(media))
            kinds |= permission::kinds_of({Kind::display_capture});
        else if (webkit_user_media_permission_is_for_video_device(media))
            kinds |= permission::kinds_of({Kind::camera});
        if (webkit_user_media_permission_is_for_audio_device(media))
            kinds |= permission::kinds_of({Kind::microphone});
        return kinds;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return permission::kinds_of({Kind::geolocation});
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request))
        return permission::kinds_of({Kind::clipboard_read});
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request))
        return permission::kinds_of({Kind::pointer_lock});
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request))
        return permission::kinds_of({Kind::protected_media});
    // Storage access is asked for by frames of another site, which ask nobody; missing
    // media plug-ins are not the page's to install.
    return {};
}

void decide(WebKitPermissionRequest* request, bool allowed)
{
    if (allowed)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data)
{
    // The engine's notifications have their own answer.
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        return FALSE;
    auto& permissions = *static_cast<SitePermissions*>(data);
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        // Decided on the spot from what the gate already knows, without a callback.
        decide(request, permissions.gate.device_labels_allowed());
        return TRUE;
    }
    // Held until answered; one dropped unanswered (the view went) is denied by WebKit.
    std::shared_ptr<WebKitPermissionRequest> held(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), g_object_unref);
    // Copies of the callback share the one reference to the request, which is released when the
    // last copy goes.
    permissions.gate.request(kinds_of_request(request), [held](bool allowed) { decide(held.get(), allowed); });
    return TRUE;
}

// navigator.permissions.query for the kinds asked about here.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data)
{
    auto& permissions = *static_cast<SitePermissions*>(data);
    const char* name = webkit_permission_state_query_get_name(query);
    auto* origin = webkit_permission_state_query_get_security_origin(query);
    char* origin_text = origin ? webkit_security_origin_to_string(origin) : nullptr;
    // The gate gets empty text in place of a missing origin or name. The origin string is a copy
    // owned here, freed only after the gate has read it.
    const auto state = permissions.gate.query(origin_text ? origin_text : "", name ? name : "");
    g_free(origin_text);
    if (!state)
        return FALSE;
    WebKitPermissionState answer = WEBKIT_PERMISSION_STATE_PROMPT;
    switch (*state) {
    case permission::QueryState::prompt: answer = WEBKIT_PERMISSION_STATE_PROMPT; break;
    case permission::QueryState::granted: answer = WEBKIT_PERMISSION_STATE_GRANTED; break;
    case permission::QueryState::denied: answer = WEBKIT_PERMISSION_STATE_DENIED; break;
    }
    webkit_permission_state_query_finish(query, answer);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    // At commit the view's address becomes that of the new document; during the earlier load
    // events the old page is still in place.
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<SitePermissions*>(data)->gate.document_changed(uri ? uri : "");
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    // The document died with its process although the view may still report its address, so the
    // gate is given an empty one.
    static_cast<SitePermissions*>(data)->gate.document_changed("");
}

}  // namespace

// Call this once for a view: storing a second object under the same key would delete the first
// while its signal handlers still point to it.
void attach_site_permissions(WebKitWebView* view, GtkShellWindow& window, const std::string& origin,
                             const std::filesystem::path& answers_file)
{
    auto* permissions = new SitePermissions(window.native(), origin, answers_file);
    // The view owns the object from here on and deletes it when the view itself is finalized,
    // which also takes down a dialog still open.
    g_object_set_data_full(G_OBJECT(view), box_key, permissions,
                           [](gpointer data) { delete static_cast<SitePermissions*>(data); });
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), permissions);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), permissions);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), permissions);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), permissions);
}

}  // namespace kole::platform::gtk
