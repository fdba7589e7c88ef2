#include "platform/gtk/gtk_webview.h"

#include "platform/gtk/glib_ptr.h"
#include "platform/gtk/gtk_browser_features.h"
#include "platform/gtk/gtk_engine_notifications.h"
#include "platform/gtk/gtk_runtime.h"
#include "platform/gtk/gtk_site_permissions.h"
#include "platform/gtk/gtk_spelling.h"
#include "platform/gtk/heap_trim.h"
#include "platform/gtk/script_heap.h"

#include <kole/embedded_scripts.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kole::platform::gtk {

// Everything the web view's signal handlers reach. Owned by the web view wrapper;
// tasks posted to the loop hold it weakly, since the web view may go first.
struct GtkShellWebView::Hooks {
    // One drag of files from outside the program. GTK reports the files only when
    // asked for them, and reports a leave just before every drop, so the drag is
    // tracked here: the enter goes out once the files are known, and a leave only
    // when no drop follows it.
    struct Drag {
        // refused: the drag carries no local file; it is taken from the page and ignored.
        enum class Phase { none, entering, inside, dropping, refused };
        GdkDragContext* context = nullptr;  // compared only, never used after the drag
        Phase phase = Phase::none;
        bool entered = false;
        PhysicalPosition position;
        std::vector<std::string> paths;
        std::uint64_t serial = 0;  // a pending leave stands only while this is unchanged
    };

    GtkRuntime* runtime = nullptr;
    GtkShellWindow* window = nullptr;
    WebViewOptions options;
    GtkBrowserFeatures* browser = nullptr;  // while the web view lives
    Drag drag;
    // A reply went out since the last evaluated script (see evaluate_script).
    bool replied = false;
    std::weak_ptr<Hooks> self;
};

namespace {

using HooksPtr = std::shared_ptr<GtkShellWebView::Hooks>;

// The shell's own script world. The message channel exists only there, and only the
// top document runs a script there, so no other frame can post to the shell.
constexpr const char* bridge_world = "kole-bridge";

// A request the shell does not answer is still finished at once, as a failed load:
// until it is, the engine keeps it, with its whole body, in this process.
void refuse_unanswered(WebKitURISchemeRequest* request)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "request refused"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// One request to a custom scheme, answered at most once from any thread.
class PendingSchemeRequest {
public:
    PendingSchemeRequest(GtkRuntime& runtime, WebKitURISchemeRequest* request)
        : m_runtime(runtime)
        , m_request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)))
    {
    }
    ~PendingSchemeRequest()
    {
        // WebKit objects are released on the main thread only. An answer given there
        // (the common case) releases the request at once, without another loop turn.
        // One that nobody answered (its handler dropped it) is refused then.
        const bool unanswered = claim();
        if (GtkRuntime::on_main_thread()) {
            release(m_request, unanswered);
            return;
        }
        m_runtime.post([request = m_request, unanswered] { release(request, unanswered); });
    }

    bool claim() { return !m_answered.exchange(true); }

    // After claim().
    void finish(const SchemeResponse& response)
    {
        auto* bytes = g_bytes_new(response.body.data(), response.body.size());
        auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);
        auto answer = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
        webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                              soup_status_get_phrase(static_cast<guint>(response.status)));
        auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : response.headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
            if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
                webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
        webkit_uri_scheme_request_finish_with_response(m_request, answer.get());
    }

private:
    static void release(WebKitURISchemeRequest* request, bool unanswered)
    {
        if (unanswered)
            refuse_unanswered(request);
        g_object_unref(request);
    }

    GtkRuntime& m_runtime;
    WebKitURISchemeRequest* m_request;
    std::atomic<bool> m_answered {false};
};

struct SchemeRoute {
    HooksPtr hooks;
    SchemeHandler handler;
    SchemeScreen screen;  // may be empty: every body is read whole
};

void hand_on(const SchemeRoute& route, WebKitURISchemeRequest* request, SchemeRequest shell_request)
{
    auto pending = std::make_shared<PendingSchemeRequest>(*route.hooks->runtime, request);
    auto* runtime = route.hooks->runtime;
    route.handler(std::move(shell_request), [pending, runtime](SchemeResponse response) {
        if (!pending->claim())
            return;
        // An answer given on the main thread goes out at once unless scripts evaluated
        // before it still wait in the loop; then it waits its turn behind them.
        if (runtime->can_run_in_order_now())
            pending->finish(response);
        else
            runtime->post([pending, response = std::move(response)] { pending->finish(response); });
    });
}

// A large request body is read on a worker thread, so that an upload never stops the
// window from painting or answering: the reads and the copies of a growing buffer
// (a whole second at 128 MiB) happen there, and the main loop only hands the complete
// request on.
constexpr gsize body_piece_bytes = 1 << 20;

struct BodyRead {
    SchemeRoute route;
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> stream;
    SchemeRequest shell_request;
    std::size_t received = 0;
    ReadSchemeBody bound;
    bool over_limit() const { return received > bound.limit; }
};

// Answers a request at once, on the main thread.
void answer_now(const SchemeRoute& route, WebKitURISchemeRequest* request, const SchemeResponse& response)
{
    PendingSchemeRequest pending(*route.hooks->runtime, request);
    pending.claim();
    pending.finish(response);
}

// On the worker: only the stream and the body are touched, which nothing else uses
// until the task ends.
void read_rest_of_body(GTask* task, gpointer, gpointer data, GCancellable*)
{
    auto* read = static_cast<BodyRead*>(data);
    auto& body = read->shell_request.body;
    for (;;) {
        body.resize(read->received + body_piece_bytes);
        GError* error = nullptr;
        const gssize got =
            g_input_stream_read(read->stream.get(), body.data() + read->received, body_piece_bytes, nullptr, &error);
        body.resize(read->received + static_cast<std::size_t>(std::max<gssize>(got, 0)));
        if (got < 0) {
            g_task_return_error(task, error);
            return;
        }
        if (got == 0) {
            g_task_return_boolean(task, TRUE);
            return;
        }
        read->received += static_cast<std::size_t>(got);
        if (read->over_limit()) {
            g_task_return_boolean(task, TRUE);  // the rest stays unread
            return;
        }
    }
}

// Back on the main loop, which made the task.
void on_body_read(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    GError* raw_error = nullptr;
    g_task_propagate_boolean(G_TASK(result), &raw_error);
    GErrorPtr error(raw_error);
    if (error) {
        webkit_uri_scheme_request_finish_error(read->request.get(), error.get());
        return;
    }
    if (read->over_limit()) {
        answer_now(read->route, read->request.get(), read->bound.too_large);
        return;
    }
    hand_on(read->route, read->request.get(), std::move(read->shell_request));
}

void read_body_on_worker(std::unique_ptr<BodyRead> read)
{
    // The read is owned by the completion, which always runs on this thread, so the
    // WebKit request inside it is never released on the worker.
    auto* owned = read.release();
    GTask* task = g_task_new(nullptr, nullptr, on_body_read, owned);
    g_task_set_task_data(task, owned, nullptr);
    g_task_run_in_thread(task, read_rest_of_body);
    g_object_unref(task);
}

// Most bodies are small and already in memory. When the stream can say so without
// blocking, such a body is taken at once: a worker thread behind the read costs the
// common call several milliseconds. The pieces pass through a buffer on the stack, so
// that a body of a few bytes costs one allocation of its own size.
constexpr gsize small_body_bytes = 64 << 10;
constexpr gsize small_body_piece_bytes = 16 << 10;

// True when the read is over: the whole body is in `body`, or more than `limit` of it
// is. Otherwise `body` holds what was read so far, and the asynchronous read goes on
// from there.
bool take_small_body_now(GInputStream* stream, std::vector<std::uint8_t>& body, std::size_t limit)
{
    if (!G_IS_POLLABLE_INPUT_STREAM(stream) || !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream)))
        return false;
    std::uint8_t piece[small_body_piece_bytes];
    while (body.size() <= small_body_bytes && body.size() <= limit) {
        const gssize got = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(stream), piece,
                                                                    sizeof piece, nullptr, nullptr);
        // A read that would block, or fails, is left to the asynchronous path, which
        // reports a failure to the page.
        if (got <= 0)
            return got == 0;
        body.insert(body.end(), piece, piece + got);
    }
    return body.size() > limit;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    note_heap_activity();
    auto* route = static_cast<SchemeRoute*>(data);
    SchemeRequest shell_request;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    shell_request.method = method ? method : "GET";
    shell_request.url = webkit_uri_scheme_request_get_uri(request);
    if (auto* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        // A page's call carries about ten headers: one allocation holds the list.
        shell_request.headers.reserve(16);
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer list) {
                static_cast<Headers*>(list)->emplace_back(name, value);
            },
            &shell_request.headers);
    }

    // The headers may settle the request: then not a byte of its body is read.
    ReadSchemeBody bound;
    if (route->screen) {
        auto screening = route->screen(shell_request);
        if (auto* answer = std::get_if<SchemeResponse>(&screening)) {
            answer_now(*route, request, *answer);
            return;
        }
        if (std::holds_alternative<DropSchemeRequest>(screening)) {
            refuse_unanswered(request);
            return;
        }
        bound = std::move(std::get<ReadSchemeBody>(screening));
    }

    // The body stream is ours (a new one on every call): adopted, not referenced again,
    // or every call with a body would keep its stream and bytes for good.
    auto body = adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!body || take_small_body_now(body.get(), shell_request.body, bound.limit)) {
        if (shell_request.body.size() > bound.limit)
            answer_now(*route, request, bound.too_large);
        else
            hand_on(*route, request, std::move(shell_request));
        return;
    }
    auto read = std::make_unique<BodyRead>();
    read->route = *route;
    read->request = GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    read->stream = std::move(body);
    read->received = shell_request.body.size();
    read->shell_request = std::move(shell_request);
    read->bound = std::move(bound);
    read_body_on_worker(std::move(read));
}

// The reply to one posted message. WebKit objects are released on the main thread
// only, and an unanswered reply settles the relay's promise when it is released.
class PendingReply {
public:
    PendingReply(GtkRuntime& runtime, std::weak_ptr<GtkShellWebView::Hooks> hooks, WebKitScriptMessageReply* reply,
                 JSCContext* context)
        : m_runtime(runtime)
        , m_hooks(std::move(hooks))
        , m_reply(webkit_script_message_reply_ref(reply))
        , m_context(JSC_CONTEXT(g_object_ref(context)))
    {
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply()
    {
        if (GtkRuntime::on_main_thread()) {
            release(m_reply, m_context);
            return;
        }
        m_runtime.post([reply = m_reply, context = m_context] { release(reply, context); });
    }

    // Main thread.
    void send(const std::string& answer)
    {
        // A JSON text holds no raw NUL, so the C string is the whole of it.
        auto value = adopt(jsc_value_new_string(m_context, answer.c_str()));
        webkit_script_message_reply_return_value(m_reply, value.get());
        if (auto hooks = m_hooks.lock())
            hooks->replied = true;
    }

private:
    static void release(WebKitScriptMessageReply* reply, JSCContext* context)
    {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    GtkRuntime& m_runtime;
    std::weak_ptr<GtkShellWebView::Hooks> m_hooks;
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
};

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (!hooks->options.on_message)
        return TRUE;
    note_heap_activity();
    auto* content = hooks->window->content();
    auto* view = content ? WEBKIT_WEB_VIEW(content) : nullptr;
    if (view)
        note_script_message(view, bridge_world);
    GCharPtr text(jsc_value_to_string(value));
    // Only the top document reaches the channel (see bridge_world). The view's address
    // is the one being loaded while a navigation is pending; the shell checks it
    // against the document that last committed.
    const char* page_url = view ? webkit_web_view_get_uri(view) : nullptr;
    auto pending = std::make_shared<PendingReply>(*hooks->runtime, hooks->self, reply,
                                                  jsc_value_get_context(value));
    hooks->options.on_message(text ? text.get() : "", page_url ? page_url : "",
                              [pending](std::string answer) { pending->send(answer); });
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // New windows are swallowed: nothing opens and the address goes nowhere.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (hooks->options.on_navigation && uri && !hooks->options.on_navigation(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;  // window.open returns null
}

// The page the person was on comes back; once reloads are spent, the error page
// stands in for it, with its "Try again".
void bring_back_page(GtkShellWebView::Hooks* hooks, bool reload)
{
    if (hooks->browser)
        hooks->browser->error_page.page_process_gone(reload);
}

// The page's process is gone: the view would stay blank for good. Requests still
// pending from the dead page are answered into nothing.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    bring_back_page(hooks, hooks->options.on_page_process_gone && hooks->options.on_page_process_gone());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (event == WEBKIT_LOAD_FINISHED)
        enable_spell_checking_after_first_load(webkit_web_view_get_context(view));
    if (!hooks->options.on_page_load)
        return;
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_STARTED)
        hooks->options.on_page_load(PageLoad::started, uri ? uri : "");
    else if (event == WEBKIT_LOAD_COMMITTED)
        hooks->options.on_page_load(PageLoad::committed, uri ? uri : "");
    else if (event == WEBKIT_LOAD_FINISHED)
        hooks->options.on_page_load(PageLoad::finished, uri ? uri : "");
}

// Files dragged in from outside the program are reported to the shell and never reach
// the page; drags inside the page stay the engine's.
bool is_ours(GtkShellWebView::Hooks* hooks, GdkDragContext* context)
{
    return gtk_drag_get_source_widget(context) == nullptr && !hooks->options.settings.external_drop;
}

PhysicalPosition drag_position(GtkShellWebView::Hooks* hooks, int x, int y)
{
    // The web view fills the client area, so its coordinates are the client area's.
    const double scale = hooks->window->scale_factor();
    return {static_cast<std::int32_t>(std::lround(x * scale)), static_cast<std::int32_t>(std::lround(y * scale))};
}

void report_drag(GtkShellWebView::Hooks* hooks, DragEvent::Kind kind)
{
    if (!hooks->options.on_drag)
        return;
    DragEvent event {kind};
    if (kind != DragEvent::Kind::leave)
        event.position = hooks->drag.position;
    if (kind == DragEvent::Kind::enter || kind == DragEvent::Kind::drop)
        event.paths = hooks->drag.paths;
    hooks->options.on_drag(event);
}

bool offers_uri_list(GdkDragContext* context)
{
    const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list)
            return true;
    }
    return false;
}

// Text, web links and other data dragged in are no files: no event is reported, and
// the drop is declined, as the Windows drop target does.
void decline(GtkShellWebView::Hooks* hooks, GdkDragContext* context, guint time)
{
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    if (hooks->drag.context != context)
        hooks->drag = {context, GtkShellWebView::Hooks::Drag::Phase::refused, false, {}, {}, hooks->drag.serial + 1};
}

void request_files(GtkWidget* widget, GdkDragContext* context, guint time)
{
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

std::vector<std::string> dropped_paths(GtkSelectionData* selection)
{
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** uri = uris; *uri; ++uri) {
            if (GCharPtr path {g_filename_from_uri(*uri, nullptr, nullptr)})
                paths.emplace_back(path.get());
        }
        g_strfreev(uris);
    }
    return paths;
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (!is_ours(hooks, context))
        return FALSE;
    auto& drag = hooks->drag;
    if (!offers_uri_list(context)
        || (drag.context == context && drag.phase == GtkShellWebView::Hooks::Drag::Phase::refused)) {
        decline(hooks, context, time);
        return TRUE;
    }
    ++drag.serial;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    drag.position = drag_position(hooks, x, y);
    if (drag.context != context || drag.phase == GtkShellWebView::Hooks::Drag::Phase::none) {
        drag = {context, GtkShellWebView::Hooks::Drag::Phase::entering, false, drag.position, {}, drag.serial};
        request_files(widget, context, time);
    } else if (drag.phase == GtkShellWebView::Hooks::Drag::Phase::inside) {
        report_drag(hooks, DragEvent::Kind::over);
    }
    return TRUE;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (!is_ours(hooks, context))
        return FALSE;
    auto& drag = hooks->drag;
    if (!offers_uri_list(context)
        || (drag.context == context && drag.phase == GtkShellWebView::Hooks::Drag::Phase::refused)) {
        drag = {nullptr, GtkShellWebView::Hooks::Drag::Phase::none, false, {}, {}, drag.serial + 1};
        gtk_drag_finish(context, FALSE, FALSE, time);
        return TRUE;
    }
    ++drag.serial;  // the leave GTK sent just before is not a real one
    drag.context = context;
    drag.phase = GtkShellWebView::Hooks::Drag::Phase::dropping;
    drag.position = drag_position(hooks, x, y);
    request_files(widget, context, time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* selection, guint,
                           guint time, gpointer data)
{
    using Phase = GtkShellWebView::Hooks::Drag::Phase;
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (!is_ours(hooks, context))
        return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    auto& drag = hooks->drag;
    if (drag.context != context)
        return;
    if (drag.phase == Phase::entering) {
        drag.paths = dropped_paths(selection);
        if (drag.paths.empty()) {
            drag.phase = Phase::refused;
            gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
            return;
        }
        drag.phase = Phase::inside;
        drag.entered = true;
        report_drag(hooks, DragEvent::Kind::enter);
    } else if (drag.phase == Phase::dropping) {
        auto paths = dropped_paths(selection);
        if (!paths.empty() || drag.paths.empty())
            drag.paths = std::move(paths);
        if (drag.paths.empty()) {
            drag = {nullptr, Phase::none, false, {}, {}, drag.serial + 1};
            gtk_drag_finish(context, FALSE, FALSE, time);
            return;
        }
        if (!drag.entered)
            report_drag(hooks, DragEvent::Kind::enter);
        report_drag(hooks, DragEvent::Kind::drop);
        drag = {nullptr, Phase::none, false, {}, {}, drag.serial + 1};
        gtk_drag_finish(context, TRUE, FALSE, time);
    }
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data)
{
    auto* hooks = static_cast<GtkShellWebView::Hooks*>(data);
    if (!is_ours(hooks, context))
        return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (hooks->drag.context != context)
        return;
    // GTK reports a leave right before a drop: wait until the loop has handled the
    // rest of this happening, and report the leave only if no drop or motion came.
    hooks->runtime->post([weak = hooks->self, context, serial = hooks->drag.serial] {
        auto alive = weak.lock();
        if (!alive || alive->drag.context != context || alive->drag.serial != serial)
            return;
        const bool entered = alive->drag.entered;
        alive->drag = {nullptr, GtkShellWebView::Hooks::Drag::Phase::none, false, {}, {}, serial + 1};
        if (entered)
            report_drag(alive.get(), DragEvent::Kind::leave);
    });
}

std::vector<std::string> scheme_names(const std::vector<std::pair<std::string, SchemeHandler>>& schemes)
{
    std::vector<std::string> names;
    for (const auto& [name, handler] : schemes)
        names.push_back(name);
    return names;
}

GObjectPtr<WebKitSettings> make_settings(const WebViewSettings& wanted)
{
    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), wanted.javascript_enabled);
    // No developer tools: no Inspect entry in the context menu, no inspector key.
    webkit_settings_set_enable_developer_extras(settings.get(), wanted.devtools);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), !wanted.autoplay_without_gesture);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    // A document restored from the page cache would keep listeners the shell forgot
    // when it went; going back loads the page again instead, which listens anew.
    webkit_settings_set_enable_page_cache(settings.get(), FALSE);
    if (wanted.user_agent)
        webkit_settings_set_user_agent(settings.get(), wanted.user_agent->c_str());
    // The capture and protected-media interfaces exist as in a browser; what they reach
    // is asked of the person (gtk_site_permissions.cpp).
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    webkit_settings_set_enable_encrypted_media(settings.get(), TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings.get(), wanted.mock_capture_devices);
    return settings;
}

}  // namespace

Result<std::unique_ptr<GtkShellWebView>> GtkShellWebView::create(GtkRuntime& runtime, GtkShellWindow& window,
                                                                 WebViewOptions options)
{
    if (!window.native())
        return Error("the window is gone");
    auto hooks = std::make_shared<Hooks>();
    hooks->runtime = &runtime;
    hooks->window = &window;
    hooks->options = std::move(options);
    hooks->self = hooks;
    const auto& opts = hooks->options;

    const std::string data_folder = opts.profile.data.string();
    const std::string cache_folder = opts.profile.cache.string();
    auto data_manager = adopt(webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                                              "base-cache-directory", cache_folder.c_str(), nullptr));
    auto context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    const std::string cookie_file = (opts.profile.data / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                 cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    auto* security = webkit_web_context_get_security_manager(context.get());
    for (const auto& [scheme, handler] : opts.schemes) {
        SchemeScreen screen;
        for (const auto& [name, screener] : opts.scheme_screens) {
            if (name == scheme)
                screen = screener;
        }
        webkit_web_context_register_uri_scheme(
            context.get(), scheme.c_str(), on_scheme_request, new SchemeRoute {hooks, handler, std::move(screen)},
            [](gpointer route) { delete static_cast<SchemeRoute*>(route); });
        // Pages on https may call the shell's schemes, and read the answers that allow it.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    auto content = adopt(webkit_user_content_manager_new());
    for (const auto& script : opts.scripts) {
        auto* user_script = webkit_user_script_new(
            script.source.c_str(),
            script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), user_script);
        webkit_user_script_unref(user_script);
    }
    auto* relay = webkit_user_script_new_for_world(std::string(scripts::message_post_relay_webkit).c_str(),
                                                   WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, nullptr,
                                                   nullptr);
    webkit_user_content_manager_add_script(content.get(), relay);
    webkit_user_script_unref(relay);
    // Answers ride the message's reply, which settles the relay's postMessage promise
    // in the same world: no script is evaluated per answer.
    g_signal_connect(content.get(), "script-message-with-reply-received::ipc", G_CALLBACK(on_script_message),
                     hooks.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "ipc", bridge_world);

    auto settings = make_settings(opts.settings);
    auto policies = adopt(webkit_website_policies_new_with_policies(
        "autoplay", opts.settings.autoplay_without_gesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_DENY, nullptr));

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                              content.get(), "settings", settings.get(), "website-policies",
                                              policies.get(), nullptr));
    g_object_ref_sink(view);

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), hooks.get());
    g_signal_connect(view, "create", G_CALLBACK(on_create), hooks.get());
    // "close" (window.close()) is left unhandled: as in a browser, a window that no
    // script opened stays, and so does its page.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), hooks.get());
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), hooks.get());
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), hooks.get());
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), hooks.get());
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), hooks.get());
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), hooks.get());
    attach_engine_notifications(context.get(), view, runtime, opts.label, opts.notification_origin,
                                opts.engine_notifications);
    attach_site_permissions(view, window, opts.notification_origin, opts.profile.data / "permissions.txt");

    window.set_content(GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    auto shell_view = std::unique_ptr<GtkShellWebView>(new GtkShellWebView(view, std::move(hooks)));
    shell_view->m_browser = std::make_unique<GtkBrowserFeatures>(view, scheme_names(opts.schemes));
    shell_view->m_hooks->browser = shell_view->m_browser.get();
    webkit_web_view_load_uri(view, opts.start_url.c_str());
    return shell_view;
}

GtkShellWebView::GtkShellWebView(WebKitWebView* view, std::shared_ptr<Hooks> hooks)
    : m_view(view)
    , m_hooks(std::move(hooks))
{
}

GtkShellWebView::~GtkShellWebView()
{
    destroy();
}

void GtkShellWebView::evaluate_script(const std::string& script)
{
    if (!m_view)
        return;
    // The web process settles a reply's promise without running the microtasks that
    // follow (the relay's, the page's callbacks): a script that arrives right behind it
    // would run first, and the page would see an event before the answer sent ahead of
    // it. An empty script between them runs those microtasks at its end.
    if (m_hooks->replied) {
        m_hooks->replied = false;
        webkit_web_view_evaluate_javascript(m_view, "0", 1, bridge_world, nullptr, nullptr, nullptr, nullptr);
    }
    webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void GtkShellWebView::navigate(const std::string& url)
{
    if (m_view)
        webkit_web_view_load_uri(m_view, url.c_str());
}

void GtkShellWebView::run_editing_command(EditingCommand command)
{
    if (!m_view)
        return;
    const char* name = WEBKIT_EDITING_COMMAND_COPY;
    switch (command) {
    case EditingCommand::copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
    case EditingCommand::cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
    case EditingCommand::paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
    case EditingCommand::select_all: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    case EditingCommand::undo: name = WEBKIT_EDITING_COMMAND_UNDO; break;
    case EditingCommand::redo: name = WEBKIT_EDITING_COMMAND_REDO; break;
    }
    webkit_web_view_execute_editing_command(m_view, name);
}

bool GtkShellWebView::page_responsive() const
{
    return !m_view || webkit_web_view_get_is_web_process_responsive(m_view);
}

std::string GtkShellWebView::url() const
{
    const char* uri = m_view ? webkit_web_view_get_uri(m_view) : nullptr;
    return uri ? uri : "";
}

void GtkShellWebView::destroy()
{
    if (!m_view)
        return;
    auto* view = m_view;
    m_view = nullptr;
    m_hooks->browser = nullptr;
    m_browser.reset();
    g_signal_handlers_disconnect_by_data(view, m_hooks.get());
    if (auto* content = webkit_web_view_get_user_content_manager(view))
        g_signal_handlers_disconnect_by_data(content, m_hooks.get());
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
}

}  // namespace kole::platform::gtk
