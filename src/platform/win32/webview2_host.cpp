#include "platform/win32/webview2_host.h"

#include "config/naming.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/environment_options.h"
#include "platform/win32/error_text.h"
#include "platform/win32/request_body.h"
#include "platform/win32/text.h"
#include "platform/win32/webview2_notifications.h"
#include "platform/win32/webview2_permissions.h"
#include "window/missing_runtime.h"
#include "window/startup_scripts.h"
#include "window/webview2_forms.h"

#include <kole/embedded_scripts.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <atomic>
#include <climits>

namespace kole::platform::win32 {


// Everything the runtime's handlers reach. The handlers hold it weakly: the runtime
// may call them after the web view wrapper has gone.
struct WebView2Host::State {
    WebView2HostSetup setup;
    WebViewOptions options;
    std::vector<std::string> scheme_names;
    window::SchemeSecurity scheme_security = window::SchemeSecurity::http;
    HWND host = nullptr;
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> ignore_script_result;
    // The runtime said the page stopped answering; it says nothing when it answers
    // again, so this lasts until the next document.
    bool unresponsive = false;
    // Whether the controller was last told to show the page (not while minimised).
    bool visible = true;
    // After the browser process exited, a new environment is made only once the old
    // one's BrowserProcessExited was raised; a failed attempt is tried again after a
    // growing pause, a few times. `generation` counts environments, so that a late
    // event of an old one is not taken for the current one's.
    int generation = 0;
    bool browser_exited = false;
    bool restart_waiting = false;
    int restart_attempt = 0;
    std::weak_ptr<State> self;
};

namespace {

using StatePtr = std::shared_ptr<WebView2Host::State>;
using WeakState = std::weak_ptr<WebView2Host::State>;

constexpr UINT_PTR parent_subclass_id = 0x4b574832;  // one subclass of ours on the main window
constexpr UINT_PTR restart_timer_id = 1;
constexpr int restart_attempts = 4;
constexpr UINT restart_first_pause_ms = 250;  // then twice as long each time

void try_restart(const StatePtr& state);

Error creation_error(HRESULT code)
{
    return window::webview2_error(hresult_text(code));
}

// Runs the main thread's message loop until `done`. False when the loop was asked to
// end meanwhile; the quit message is put back for the outer loop.
bool pump_messages_until(const bool& done)
{
    MSG message;
    while (!done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (got == -1)
            return false;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

template<typename Interface>
struct Completion {
    bool done = false;
    HRESULT code = E_FAIL;
    ComPtr<Interface> result;
};

// Custom-scheme addresses go to the runtime in their http(s) form.
void navigate_to(WebView2Host::State& state, const std::string& url)
{
    if (state.webview)
        state.webview->Navigate(
            to_utf16(window::webview2_navigation_url(url, state.scheme_names, state.scheme_security)).c_str());
}

void fit_to_host(WebView2Host::State& state)
{
    RECT bounds {};
    GetClientRect(state.host, &bounds);
    if (state.controller)
        state.controller->put_Bounds(bounds);
}

LRESULT CALLBACK host_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* state = reinterpret_cast<WebView2Host::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state) {
        switch (message) {
        case WM_SIZE:
            if (wparam != SIZE_MINIMIZED)
                fit_to_host(*state);
            return 0;
        case WM_SETFOCUS:
            if (state->controller)
                state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return 0;
        case WM_TIMER:
            if (wparam == restart_timer_id) {
                KillTimer(window, restart_timer_id);
                if (auto alive = state->self.lock())
                    try_restart(alive);
            }
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The main window's messages that the web view follows: size, move and focus.
LRESULT CALLBACK parent_subclass_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                           DWORD_PTR data)
{
    auto* state = reinterpret_cast<WebView2Host::State*>(data);
    switch (message) {
    case WM_SIZE:
        // Hidden while minimised, so that the page's visibilityState turns "hidden"
        // and the runtime stops drawing it.
        if (state->controller && (wparam == SIZE_MINIMIZED) == state->visible) {
            state->visible = wparam != SIZE_MINIMIZED;
            state->controller->put_IsVisible(state->visible ? TRUE : FALSE);
        }
        if (wparam != SIZE_MINIMIZED && state->host)
            SetWindowPos(state->host, HWND_TOP, 0, 0, LOWORD(lparam), HIWORD(lparam), SWP_NOACTIVATE);
        break;
    case WM_MOVE:
    case WM_MOVING:
        if (state->controller)
            state->controller->NotifyParentWindowPositionChanged();
        break;
    case WM_SETFOCUS:
    case WM_ENTERSIZEMOVE:
        if (state->controller)
            state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        break;
    case WM_PARENTNOTIFY:
        // Raised while the new window is still being made: told after the runtime has
        // finished with it (and registered its own drop target).
        if (LOWORD(wparam) == WM_CREATE && state->setup.on_child_windows_changed) {
            state->setup.post([weak = state->self] {
                if (auto alive = weak.lock(); alive && alive->setup.on_child_windows_changed)
                    alive->setup.on_child_windows_changed();
            });
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

Result<HWND> create_host_window(HWND parent)
{
    const std::wstring class_name = to_utf16(naming::webview_host_class);
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = host_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name.c_str();
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Error("runtime error: " + last_error_text());
    RECT client {};
    GetClientRect(parent, &client);
    HWND host = CreateWindowExW(0, class_name.c_str(), L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                client.right - client.left, client.bottom - client.top, parent, nullptr,
                                window_class.hInstance, nullptr);
    if (!host)
        return Error("runtime error: " + last_error_text());
    SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return host;
}

Headers read_headers(ICoreWebView2WebResourceRequest* request)
{
    Headers headers;
    ComPtr<ICoreWebView2HttpRequestHeaders> collection;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(request->get_Headers(collection.put())) || !collection
        || FAILED(collection->GetIterator(iterator.put())) || !iterator)
        return headers;
    BOOL has_current = FALSE;
    while (SUCCEEDED(iterator->get_HasCurrentHeader(&has_current)) && has_current) {
        LPWSTR name = nullptr;
        LPWSTR value = nullptr;
        if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value)))
            headers.emplace_back(take_co_task_string(name), take_co_task_string(value));
        BOOL has_next = FALSE;
        if (FAILED(iterator->MoveNext(&has_next)) || !has_next)
            break;
    }
    return headers;
}

// Gives a web resource request its answer and completes its deferral. Main thread.
void answer_request(const WeakState& weak, ICoreWebView2WebResourceRequestedEventArgs* args,
                    ICoreWebView2Deferral* deferral, const SchemeResponse& response)
{
    if (auto state = weak.lock(); state && state->environment && response.body.size() <= UINT_MAX) {
        ComPtr<IStream> body;
        body = ComPtr<IStream>::adopt(SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
        const std::wstring reason = to_utf16(window::http_reason_phrase(response.status));
        const std::wstring headers = to_utf16(window::webview2_response_headers(response.headers));
        ComPtr<ICoreWebView2WebResourceResponse> answer;
        if (SUCCEEDED(state->environment->CreateWebResourceResponse(body.get(), response.status, reason.c_str(),
                                                                     headers.c_str(), answer.put())))
            args->put_Response(answer.get());
    }
    deferral->Complete();
}

// A 500 with a plain text, for requests the handler cannot or did not answer.
SchemeResponse plain_text_failure(const std::string& text)
{
    return {500,
            {{"Content-Type", "text/plain; charset=utf-8"}, {"Access-Control-Allow-Origin", "*"}},
            std::vector<std::uint8_t>(text.begin(), text.end())};
}

// One web resource request held open by its deferral until the scheme handler
// answers, from whichever thread. The runtime's objects are touched and released on
// the main thread only. A request nobody answered is answered when the last hold on
// it goes, so that the page's request always settles.
class PendingResourceRequest {
public:
    PendingResourceRequest(WeakState state, std::function<void(std::function<void()>)> post,
                           ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                           ComPtr<ICoreWebView2Deferral> deferral)
        : m_state(std::move(state))
        , m_post(std::move(post))
        , m_args(std::move(args))
        , m_deferral(std::move(deferral))
    {
    }
    ~PendingResourceRequest()
    {
        m_post([unanswered = claim(), state = std::move(m_state), args = std::move(m_args),
                deferral = std::move(m_deferral)] {
            if (unanswered)
                answer_request(state, args.get(), deferral.get(),
                               plain_text_failure("the request was dropped without an answer"));
        });
    }

    bool claim() { return !m_answered.exchange(true); }

    // Main thread.
    void finish(const SchemeResponse& response) { answer_request(m_state, m_args.get(), m_deferral.get(), response); }

private:
    WeakState m_state;
    std::function<void(std::function<void()>)> m_post;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> m_args;
    ComPtr<ICoreWebView2Deferral> m_deferral;
    std::atomic<bool> m_answered {false};
};

// The screen registered for a scheme, or an empty one.
const SchemeScreen& screen_of(const WebViewOptions& options, const std::string& scheme)
{
    static const SchemeScreen none;
    for (const auto& [name, screen] : options.scheme_screens) {
        if (name == scheme)
            return screen;
    }
    return none;
}

HRESULT on_resource_requested(const StatePtr& state, ICoreWebView2WebResourceRequestedEventArgs* args)
{
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request)
        return S_OK;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    SchemeRequest shell_request;
    shell_request.url = take_co_task_string(uri);
    const auto scheme = window::webview2_scheme_of(shell_request.url, state->scheme_names, state->scheme_security);
    if (!scheme)
        return S_OK;  // not ours: the runtime loads it as usual
    LPWSTR method = nullptr;
    request->get_Method(&method);
    shell_request.method = method ? take_co_task_string(method) : "GET";
    shell_request.headers = read_headers(request.get());

    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral)
        return S_OK;
    auto post = state->setup.post;
    auto pending = std::make_shared<PendingResourceRequest>(
        state->self, post, ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args), std::move(deferral));
    auto hand_on = [weak = state->self, scheme = *scheme, pending, post](SchemeRequest whole) {
        auto alive = weak.lock();
        if (!alive) {
            if (pending->claim())
                pending->finish({});  // the web view is gone: only the deferral is left to end
            return;
        }
        const auto& handler = alive->options.schemes[scheme].second;
        handler(std::move(whole), [pending, post](SchemeResponse response) {
            if (!pending->claim())
                return;
            post([pending, response = std::move(response)] { pending->finish(response); });
        });
    };

    // The headers may settle the request: then not a byte of its body is read. A
    // refused request (a wrong invoke key) is still completed at once, or the runtime
    // would keep it and its body until the document goes; its answer carries no
    // Access-Control-Allow-Origin, so the page's fetch fails as on a network error.
    ReadSchemeBody bound;
    if (const auto& screen = screen_of(state->options, state->options.schemes[*scheme].first)) {
        auto screening = screen(shell_request);
        if (auto* answer = std::get_if<SchemeResponse>(&screening)) {
            if (pending->claim())
                pending->finish(*answer);
            return S_OK;
        }
        if (std::holds_alternative<DropSchemeRequest>(screening)) {
            if (pending->claim())
                pending->finish({403, {}, {}});
            return S_OK;
        }
        bound = std::move(std::get<ReadSchemeBody>(screening));
    }

    ComPtr<IStream> content;
    if (FAILED(request->get_Content(content.put())) || !content) {
        hand_on(std::move(shell_request));
        return S_OK;
    }
    // A large body arrives while the window goes on; the request is handed on whole.
    read_request_body(std::move(content), bound.limit, post,
                      [hand_on, pending, too_large = std::move(bound.too_large),
                       shell_request = std::move(shell_request)](RequestBody body) mutable {
                          if (!body || !*body) {
                              if (pending->claim())
                                  pending->finish(body ? too_large : plain_text_failure(body.error().message()));
                              return;
                          }
                          shell_request.body = std::move(**body);
                          hand_on(std::move(shell_request));
                      });
    return S_OK;
}

// A key the page would get that is a menu item's accelerator runs the item instead.
HRESULT on_accelerator_key(const StatePtr& state, ICoreWebView2AcceleratorKeyPressedEventArgs* args)
{
    COREWEBVIEW2_KEY_EVENT_KIND kind {};
    UINT key = 0;
    if (!state->setup.on_accelerator_key || FAILED(args->get_KeyEventKind(&kind))
        || (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
        || FAILED(args->get_VirtualKey(&key)) || key > 0xFF)
        return S_OK;
    if (state->setup.on_accelerator_key(static_cast<std::uint16_t>(key)))
        args->put_Handled(TRUE);
    return S_OK;
}

HRESULT on_web_message(const StatePtr& state, ICoreWebView2WebMessageReceivedEventArgs* args)
{
    if (!state->options.on_message)
        return S_OK;
    LPWSTR source = nullptr;
    args->get_Source(&source);
    LPWSTR message = nullptr;
    // The shim posts text; anything else reaches the bridge as its JSON form, which
    // the bridge then refuses as a malformed message.
    if (FAILED(args->TryGetWebMessageAsString(&message)))
        args->get_WebMessageAsJson(&message);
    std::string page_url = take_co_task_string(source);
    // WebView2 has no reply to a posted message: every answer is an evaluated script.
    state->options.on_message(take_co_task_string(message), std::move(page_url), {});
    return S_OK;
}

std::string current_source(ICoreWebView2* webview)
{
    LPWSTR source = nullptr;
    if (!webview || FAILED(webview->get_Source(&source)))
        return {};
    return take_co_task_string(source);
}

template<typename Interface, typename Function>
ComPtr<Interface> handler_of(const StatePtr& state, Function function)
{
    return ComPtr<Interface>::adopt(make_handler<Interface>(
        [weak = WeakState(state), function](auto* sender, auto* args) -> HRESULT {
            auto alive = weak.lock();
            return alive ? function(alive, sender, args) : S_OK;
        }));
}

void apply_settings(ICoreWebView2* webview, const WebViewSettings& wanted)
{
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webview->get_Settings(settings.put())) || !settings)
        return;
    settings->put_IsScriptEnabled(wanted.javascript_enabled);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    settings->put_AreDevToolsEnabled(wanted.devtools);
    settings->put_IsZoomControlEnabled(wanted.zoom_hotkeys);
    // Newer settings exist only on newer runtimes; an older one keeps its defaults.
    if (wanted.user_agent) {
        if (auto two = settings.query<ICoreWebView2Settings2>())
            two->put_UserAgent(to_utf16(*wanted.user_agent).c_str());
    }
    if (auto four = settings.query<ICoreWebView2Settings4>())
        four->put_IsGeneralAutofillEnabled(wanted.general_autofill);
    if (auto five = settings.query<ICoreWebView2Settings5>())
        five->put_IsPinchZoomEnabled(wanted.zoom_hotkeys);
    if (auto six = settings.query<ICoreWebView2Settings6>())
        six->put_IsSwipeNavigationEnabled(FALSE);
    // SmartScreen off through the documented switch as well as the browser argument,
    // which the runtime may drop or change at any time.
    if (auto eight = settings.query<ICoreWebView2Settings8>())
        eight->put_IsReputationCheckingRequired(FALSE);
    if (auto nine = settings.query<ICoreWebView2Settings9>())
        nine->put_IsNonClientRegionSupportEnabled(TRUE);
}

// The first registration that failed, if any: a page without its handlers, scripts or
// filters would have no bridge, so start-up ends on it.
class Registrations {
public:
    void check(std::string_view what, HRESULT code)
    {
        if (FAILED(code) && m_failure.empty())
            m_failure = std::string(what) + ": " + hresult_text(code);
    }
    Result<void> outcome() const
    {
        if (m_failure.empty())
            return {};
        return window::webview2_error(m_failure);
    }

private:
    std::string m_failure;
};

// The runtime runs these scripts in child frames too: one for the top document alone
// is guarded there, or every frame of any origin would get the bridge and its key.
void add_script(ICoreWebView2* webview, const StartupScript& script, Registrations& registrations)
{
    const std::string source = script.main_frame_only ? window::top_document_only(script.source) : script.source;
    registrations.check("AddScriptToExecuteOnDocumentCreated",
                        webview->AddScriptToExecuteOnDocumentCreated(to_utf16(source).c_str(), nullptr));
}

void add_scheme_filters(ICoreWebView2* webview, const std::vector<std::string>& schemes,
                        window::SchemeSecurity security, Registrations& registrations)
{
    ComPtr<ICoreWebView2> core = ComPtr<ICoreWebView2>::retain(webview);
    auto newer = core.query<ICoreWebView2_22>();
    for (const auto& scheme : schemes) {
        const std::wstring filter = to_utf16(window::webview2_scheme_filter(scheme, security));
        // With request source kinds, requests from workers are caught as well.
        if (!newer
            || FAILED(newer->AddWebResourceRequestedFilterWithRequestSourceKinds(
                filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)))
            registrations.check("AddWebResourceRequestedFilter",
                                webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    }
}

void restart_runtime(const StatePtr& state);

Result<void> register_handlers(const StatePtr& state)
{
    ICoreWebView2* webview = state->webview.get();
    EventRegistrationToken token {};
    Registrations registrations;

    registrations.check("add_WindowCloseRequested", webview->add_WindowCloseRequested(
        handler_of<ICoreWebView2WindowCloseRequestedEventHandler>(state,
            [](const StatePtr&, ICoreWebView2*, IUnknown*) {
                // window.close() is ignored: as in a browser, a window that no script
                // opened stays, and so does its page.
                return S_OK;
            }).get(),
        &token));
    registrations.check("add_ContentLoading", webview->add_ContentLoading(
        handler_of<ICoreWebView2ContentLoadingEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                // The new document replaces the old one here (same-document navigations
                // raise no ContentLoading): what the old page left behind goes.
                alive->unresponsive = false;
                if (alive->options.on_page_load)
                    alive->options.on_page_load(PageLoad::committed, current_source(sender));
                return S_OK;
            }).get(),
        &token));
    registrations.check("add_NavigationCompleted", webview->add_NavigationCompleted(
        handler_of<ICoreWebView2NavigationCompletedEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs*) {
                if (alive->options.on_page_load)
                    alive->options.on_page_load(PageLoad::finished, current_source(sender));
                return S_OK;
            }).get(),
        &token));
    registrations.check("add_NavigationStarting", webview->add_NavigationStarting(
        handler_of<ICoreWebView2NavigationStartingEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                std::string url = take_co_task_string(uri);
                if (alive->options.on_navigation && !alive->options.on_navigation(url)) {
                    args->put_Cancel(TRUE);
                    return S_OK;
                }
                if (alive->options.on_page_load)
                    alive->options.on_page_load(PageLoad::started, url);
                return S_OK;
            }).get(),
        &token));
    registrations.check("add_NewWindowRequested", webview->add_NewWindowRequested(
        handler_of<ICoreWebView2NewWindowRequestedEventHandler>(state,
            [](const StatePtr&, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                // Handled without a new web view: nothing opens. window.open's answer
                // is the start-up script's null, not the runtime's dummy window.
                args->put_Handled(TRUE);
                return S_OK;
            }).get(),
        &token));
    registrations.check("add_PermissionRequested", webview->add_PermissionRequested(
        handler_of<ICoreWebView2PermissionRequestedEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                return answer_permission_request(*args, alive->options.notification_origin);
            }).get(),
        &token));
    if (state->options.engine_notifications)
        registrations.check("add_NotificationReceived",
                            take_over_runtime_notifications(*webview, {state->options.label,
                                                                       state->options.notification_origin,
                                                                       state->options.engine_notifications,
                                                                       state->setup.post}));
    registrations.check("add_ProcessFailed", webview->add_ProcessFailed(
        handler_of<ICoreWebView2ProcessFailedEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind {};
                if (FAILED(args->get_ProcessFailedKind(&kind)))
                    return S_OK;
                if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
                    alive->unresponsive = true;
                if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
                    // Out of the runtime's event first: the web view raising it goes.
                    alive->setup.post([weak = alive->self] {
                        auto still = weak.lock();
                        if (still && still->controller && still->options.on_page_process_gone
                            && still->options.on_page_process_gone())
                            restart_runtime(still);
                    });
                    return S_OK;
                }
                if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
                    return S_OK;
                // The hook decides how often (a page that kills its process on every load
                // must not keep the shell reloading).
                alive->setup.post([weak = alive->self] {
                    auto still = weak.lock();
                    if (still && still->webview && still->options.on_page_process_gone
                        && still->options.on_page_process_gone())
                        navigate_to(*still, still->options.start_url);
                });
                return S_OK;
            }).get(),
        &token));
    registrations.check("add_AcceleratorKeyPressed", state->controller->add_AcceleratorKeyPressed(
        handler_of<ICoreWebView2AcceleratorKeyPressedEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                return on_accelerator_key(alive, args);
            }).get(),
        &token));

    // The message-post shim is the first start-up script; its messages, then the
    // shell's schemes, are wired before the rest of the scripts. The web view's
    // WebMessageReceived carries the top document's posts alone: a child frame's are
    // raised on its ICoreWebView2Frame, which the host never subscribes to, so no
    // frame is ever heard as the top document.
    if (!state->options.scripts.empty())
        add_script(webview, state->options.scripts.front(), registrations);
    registrations.check("add_WebMessageReceived", webview->add_WebMessageReceived(
        handler_of<ICoreWebView2WebMessageReceivedEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return on_web_message(alive, args);
            }).get(),
        &token));
    add_scheme_filters(webview, state->scheme_names, state->scheme_security, registrations);
    registrations.check("add_WebResourceRequested", webview->add_WebResourceRequested(
        handler_of<ICoreWebView2WebResourceRequestedEventHandler>(state,
            [](const StatePtr& alive, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                return on_resource_requested(alive, args);
            }).get(),
        &token));
    for (std::size_t i = 1; i < state->options.scripts.size(); ++i)
        add_script(webview, state->options.scripts[i], registrations);
    // The runtime answers a handled new-window request with a dummy window object; this
    // makes window.open give null in every frame (see the script).
    add_script(webview, {std::string(scripts::window_open_webview2), false}, registrations);
    return registrations.outcome();
}

// Creates the environment and the controller in the host window, pumping the main
// thread's messages while each is pending; then the settings, handlers and scripts,
// and the start address.
// Follows the environment's browser process (ICoreWebView2Environment5); with a
// runtime that cannot tell, it counts as gone as soon as a failure says so.
void watch_browser_process(const StatePtr& state)
{
    const int generation = ++state->generation;
    state->browser_exited = true;
    auto five = state->environment.query<ICoreWebView2Environment5>();
    if (!five)
        return;
    EventRegistrationToken token {};
    const HRESULT added = five->add_BrowserProcessExited(
        handler_of<ICoreWebView2BrowserProcessExitedEventHandler>(state,
            [generation](const StatePtr& alive, ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
                if (alive->generation != generation)
                    return S_OK;
                alive->browser_exited = true;
                if (alive->restart_waiting) {
                    alive->restart_waiting = false;
                    // Out of the runtime's event first.
                    alive->setup.post([weak = alive->self] {
                        if (auto still = weak.lock())
                            try_restart(still);
                    });
                }
                return S_OK;
            }).get(),
        &token);
    if (SUCCEEDED(added))
        state->browser_exited = false;
}

Result<void> start_runtime(const StatePtr& state, bool report_failure = true)
{
    auto runtime_failure = [&state, report_failure](Error error) {
        if (report_failure && state->setup.on_runtime_failure)
            state->setup.on_runtime_failure(error.message());
        return error;
    };

    // The environment.
    EnvironmentSettings environment_settings;
    environment_settings.additional_browser_arguments = to_utf16(state->options.browser_arguments);
    environment_settings.language = state->setup.language;
    auto environment_options =
        ComPtr<EnvironmentOptions>::adopt(make_com_object<EnvironmentOptions>(std::move(environment_settings)));
    auto environment = std::make_shared<Completion<ICoreWebView2Environment>>();
    auto environment_done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::adopt(
        make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            [environment](HRESULT code, ICoreWebView2Environment* created) {
                environment->code = code;
                environment->result = ComPtr<ICoreWebView2Environment>::retain(created);
                environment->done = true;
                return S_OK;
            }));
    const std::wstring user_data_folder = state->options.profile.data.wstring();
    if (HRESULT started = state->setup.factory->create(user_data_folder.c_str(), environment_options.get(),
                                                        environment_done.get());
        FAILED(started))
        return runtime_failure(creation_error(started));
    if (!pump_messages_until(environment->done))
        return Error("runtime error: the event loop ended while the web view was created");
    if (!state->host)
        return Error("runtime error: the web view was closed while it was created");
    if (FAILED(environment->code) || !environment->result)
        return runtime_failure(creation_error(FAILED(environment->code) ? environment->code : E_POINTER));
    state->environment = std::move(environment->result);
    watch_browser_process(state);

    // The controller in the host window.
    auto controller = std::make_shared<Completion<ICoreWebView2Controller>>();
    auto controller_done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::adopt(
        make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
            [controller](HRESULT code, ICoreWebView2Controller* created) {
                controller->code = code;
                controller->result = ComPtr<ICoreWebView2Controller>::retain(created);
                controller->done = true;
                return S_OK;
            }));
    if (HRESULT started = state->environment->CreateCoreWebView2Controller(state->host, controller_done.get());
        FAILED(started))
        return runtime_failure(creation_error(started));
    if (!pump_messages_until(controller->done))
        return Error("runtime error: the event loop ended while the web view was created");
    if (!state->host) {
        if (controller->result)
            controller->result->Close();
        return Error("runtime error: the web view was closed while it was created");
    }
    if (FAILED(controller->code) || !controller->result)
        return runtime_failure(creation_error(FAILED(controller->code) ? controller->code : E_POINTER));
    state->controller = std::move(controller->result);
    if (HRESULT got = state->controller->get_CoreWebView2(state->webview.put()); FAILED(got) || !state->webview)
        return runtime_failure(creation_error(FAILED(got) ? got : E_POINTER));
    fit_to_host(*state);

    apply_settings(state->webview.get(), state->options.settings);
    if (auto four = state->controller.query<ICoreWebView2Controller4>())
        four->put_AllowExternalDrop(state->options.settings.external_drop);
    if (auto registered = register_handlers(state); !registered)
        return runtime_failure(registered.error());
    if (state->setup.on_child_windows_changed)
        state->setup.on_child_windows_changed();

    navigate_to(*state, state->options.start_url);
    state->visible = !IsIconic(state->setup.parent);
    state->controller->put_IsVisible(state->visible ? TRUE : FALSE);
    state->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return {};
}

// The runtime's browser process is gone, and the web view with it for good: a new
// environment and controller take its place in the same host window, once the old
// environment says its browser process has exited (the runtime's documented order).
void restart_runtime(const StatePtr& state)
{
    state->controller->Close();
    state->webview = nullptr;
    state->controller = nullptr;
    state->restart_attempt = 0;
    if (!state->browser_exited) {
        state->restart_waiting = true;
        return;
    }
    try_restart(state);
}

// One attempt at a new environment; a failure is tried again after a pause, and the
// last one is shown (as a start that fails is, never as a missing runtime).
void try_restart(const StatePtr& state)
{
    state->environment = nullptr;
    const bool last = state->restart_attempt + 1 >= restart_attempts;
    if (start_runtime(state, last) || last || !state->host)
        return;
    SetTimer(state->host, restart_timer_id, restart_first_pause_ms << state->restart_attempt, nullptr);
    ++state->restart_attempt;
}

}  // namespace

Result<std::unique_ptr<WebView2Host>> WebView2Host::create(WebView2HostSetup setup, WebViewOptions options)
{
    if (!setup.parent || !setup.factory || !setup.post)
        return Error("runtime error: the web view has no window to live in");
    auto state = std::make_shared<State>();
    state->self = state;
    state->setup = std::move(setup);
    state->options = std::move(options);
    for (const auto& [name, handler] : state->options.schemes)
        state->scheme_names.push_back(name);
    if (state->options.settings.https_scheme_forms)
        state->scheme_security = window::SchemeSecurity::https;
    state->ignore_script_result = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::adopt(
        make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; }));

    auto host = create_host_window(state->setup.parent);
    if (!host)
        return host.error();
    state->host = *host;
    auto wrapper = std::unique_ptr<WebView2Host>(new WebView2Host(state));
    SetWindowLongPtrW(state->host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
    SetWindowSubclass(state->setup.parent, parent_subclass_procedure, parent_subclass_id,
                      reinterpret_cast<DWORD_PTR>(state.get()));

    if (auto started = start_runtime(state); !started)
        return started.error();
    return wrapper;
}

WebView2Host::WebView2Host(std::shared_ptr<State> state) : m_state(std::move(state)) {}

WebView2Host::~WebView2Host()
{
    destroy();
}

void WebView2Host::evaluate_script(const std::string& script)
{
    if (m_state->webview)
        m_state->webview->ExecuteScript(to_utf16(script).c_str(), m_state->ignore_script_result.get());
}

void WebView2Host::navigate(const std::string& url)
{
    navigate_to(*m_state, url);
}

bool WebView2Host::page_responsive() const
{
    return !m_state->unresponsive;
}

std::string WebView2Host::url() const
{
    return current_source(m_state->webview.get());
}

void WebView2Host::destroy()
{
    auto& state = *m_state;
    if (state.controller)
        state.controller->Close();
    state.webview = nullptr;
    state.controller = nullptr;
    state.environment = nullptr;
    if (state.host) {
        RemoveWindowSubclass(state.setup.parent, parent_subclass_procedure, parent_subclass_id);
        SetWindowLongPtrW(state.host, GWLP_USERDATA, 0);
        DestroyWindow(state.host);
        state.host = nullptr;
    }
}

HWND WebView2Host::host_window() const
{
    return m_state->host;
}

std::wstring user_interface_language()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES) == 0)
        return {};
    return name;
}

}  // namespace kole::platform::win32
