#pragma once

// A stand-in for the WebView2 runtime, built by the tests as the client library of a
// runtime folder (EBWebView\x64\EmbeddedBrowserWebView.dll) that Microsoft's loader
// starts. It implements the interfaces the web view host uses, records every call,
// and lets a test play the runtime's side. It never ships.

#include "platform/win32/webview2.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef KOLE_STANDIN_BUILD
#define KOLE_STANDIN_API __declspec(dllexport)
#else
#define KOLE_STANDIN_API __declspec(dllimport)
#endif

namespace standin {

struct Recorded {
    // Every call the host made on the runtime's objects, in order, by method name,
    // with its text argument where it has one ("Navigate https://…").
    std::vector<std::string> calls;
    // The settings the host put, by property name.
    std::map<std::string, int> settings;
    std::wstring user_data_folder;
    std::wstring browser_arguments;
    std::wstring language;
    bool browser_extensions_enabled = true;
    HWND controller_parent = nullptr;
    RECT bounds {};
    int allow_external_drop = -1;
    int visible = -1;
    std::vector<std::wstring> scripts;          // AddScriptToExecuteOnDocumentCreated, in order
    std::vector<std::wstring> executed;         // ExecuteScript, in order
    std::vector<std::wstring> navigations;      // Navigate, in order
    int reloads = 0;
    // The start-up scripts the runtime ran in each child frame's document, in order
    // (every one the host added: the runtime does not tell frames apart there).
    std::vector<std::vector<std::wstring>> child_frame_runs;
    bool controller_closed = false;
    // The runtime's own windows in the controller's parent, each with the runtime's
    // drop target, and the calls that target got.
    std::vector<HWND> browser_windows;
    int runtime_drop_calls = 0;
};

// What the runtime would send back for one web resource request.
struct ResourceAnswer {
    bool completed = false;   // the deferral was completed
    bool has_response = false;
    int status = 0;
    std::wstring reason;
    std::wstring headers;     // "Name: value" lines joined by CRLF
    std::string body;
};

struct Behaviour {
    HRESULT environment_result = S_OK;   // given to the environment's completion
    HRESULT controller_result = S_OK;    // given to the controller's completion
    bool newer_interfaces = true;        // ICoreWebView2_22, Settings9, Controller4
    std::wstring source = L"https://crm.lumeqra.co/";
    // A registration (an add_* event, a script or a request filter) whose recorded call
    // starts with this text fails with `failing_result`.
    std::string failing_call;
    HRESULT failing_result = E_FAIL;
};

KOLE_STANDIN_API void reset(const Behaviour& behaviour);
KOLE_STANDIN_API Recorded& recorded();

// The runtime's side. Each raises the event on the calling (main) thread, the way
// the runtime does.
KOLE_STANDIN_API std::shared_ptr<ResourceAnswer> raise_resource_request(
    const std::wstring& method, const std::wstring& uri, const std::vector<std::pair<std::wstring, std::wstring>>& headers,
    const std::string& body);
// What happened to a body stream, from whichever thread read it.
struct BodyReads {
    std::atomic<std::size_t> delivered {0};     // bytes given so far
    std::atomic<bool> off_its_thread {false};   // a Read ran on another thread than the event's
};

// How a request's body stream behaves: each Read gives at most `piece` bytes, and a
// Read fails once `fail_at` bytes have been given. An agile stream may be used from any
// thread; any other belongs to the thread that raised the event.
struct BodyStream {
    std::size_t piece = 64 << 10;
    std::size_t fail_at = SIZE_MAX;
    bool agile = false;
    std::shared_ptr<BodyReads> reads = std::make_shared<BodyReads>();
};
KOLE_STANDIN_API std::shared_ptr<ResourceAnswer> raise_resource_request(const std::wstring& method,
                                                                         const std::wstring& uri,
                                                                         std::shared_ptr<const std::string> body,
                                                                         const BodyStream& stream);
KOLE_STANDIN_API void post_web_message(const std::wstring& source, const std::wstring& text);
// A child frame's new document: every added start-up script runs in it, and the web
// view's FrameCreated (ICoreWebView2_4) is raised for a host that subscribed. Returns
// the frame's number.
KOLE_STANDIN_API int create_child_frame(const std::wstring& name);
// A child frame's window.chrome.webview.postMessage: raised on that frame's
// WebMessageReceived (ICoreWebView2Frame2) if the host subscribed there, never on the
// web view's, which carries the top document's posts alone.
KOLE_STANDIN_API void post_frame_message(int frame, const std::wstring& source, const std::wstring& text);
// A notification the runtime makes by itself (a frame's, a worker's, a service
// worker's), as ICoreWebView2_24's NotificationReceived carries it.
struct RaisedNotification {
    std::wstring sender_origin;  // "https://host/", as the runtime gives it
    std::wstring title;
    std::wstring body;
    std::wstring tag;
    std::wstring icon_uri;
    bool silent = false;
    bool requires_interaction = false;
    bool renotify = false;
};
// What the host did with it.
struct NotificationRecord {
    bool handled = false;
    // ReportShown, ReportClicked, ReportClosed, in order; one made before the host
    // marked it handled is refused, as the runtime refuses it, and recorded with
    // " refused".
    std::vector<std::string> reports;
    std::size_t number = 0;  // the stand-in's own
};
// Raises NotificationReceived on the calling (main) thread.
KOLE_STANDIN_API std::shared_ptr<NotificationRecord> raise_notification(const RaisedNotification& notification);
// The notification's CloseRequested (the page's close()).
KOLE_STANDIN_API void request_notification_close(const NotificationRecord& record);
// What the opener's window.open gets for a new-window request, as the runtime decides
// (Microsoft, ICoreWebView2NewWindowRequestedEventArgs::put_Handled and put_NewWindow):
// the new web view's window when the host gave one; when it only marked the request
// handled, a dummy window object (no window loads), or null for a request with
// "noopener" or "noreferrer" (HTML's window open steps); else a popup of the runtime's.
enum class OpenedWindow { given, dummy, null, popup };
// The page's window.open(uri, "_blank", features), or a link to a new window (no features).
KOLE_STANDIN_API OpenedWindow raise_new_window(const std::wstring& uri, const std::wstring& features = L"");
// Whether SmartScreen checks what the web view loads: the runtime's default unless the
// host turned IsReputationCheckingRequired off (ICoreWebView2Settings8). The browser
// argument that names it is not honoured: browser flags "might be removed or altered at
// any time" (Microsoft, "WebView2 browser flags").
KOLE_STANDIN_API bool reputation_checking_required();
KOLE_STANDIN_API void raise_window_close_requested();
// Returns the state the host gave the request (DEFAULT: left to the runtime).
KOLE_STANDIN_API COREWEBVIEW2_PERMISSION_STATE raise_permission_requested(
    const std::wstring& uri, COREWEBVIEW2_PERMISSION_KIND kind);
// Returns whether the host cancelled the navigation.
KOLE_STANDIN_API bool raise_navigation_starting(const std::wstring& uri);
KOLE_STANDIN_API void finish_navigation(const std::wstring& uri);
KOLE_STANDIN_API void raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
// The latest environment's BrowserProcessExited (no event arguments).
KOLE_STANDIN_API void raise_browser_process_exited();
// The behaviour in force, to change between steps of a test.
KOLE_STANDIN_API Behaviour& behaviour();
// Adds another of the runtime's windows (with its own drop target) in the controller's
// parent, as the runtime does when it starts another part of itself.
KOLE_STANDIN_API HWND add_browser_window();
// A key press the page would get; returns whether the host marked it handled.
KOLE_STANDIN_API bool raise_accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind,
                                            UINT virtual_key);

}  // namespace standin
