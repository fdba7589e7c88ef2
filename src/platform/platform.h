#pragma once

// The one narrow interface between the shell and the operating system. Everything
// behind it lives in a backend folder (gtk/, win32/); everything in front of it is
// platform-free and testable without a window.
//
// Threads: the runtime, its windows and web views belong to the main thread. Other
// threads reach them only through Runtime::post().

#include "base/result.h"
#include "config/app_config.h"
#include "platform/engine_notification.h"
#include "platform/toast_delivery.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kole::platform {

enum class Theme { light, dark };

// The browser engine behind the web view; some page-facing forms depend on it.
enum class WebEngine { webkit, webview2 };

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A display as the window system reports it, in physical pixels.
struct Monitor {
    std::optional<std::string> name;
    PhysicalPosition position;
    PhysicalSize size;
    PhysicalPosition work_position;  // the part not taken by panels and task bars
    PhysicalSize work_size;
    double scale_factor = 1;
};

// The mouse pointer on the screen, in physical pixels; may be fractional.
struct CursorPosition {
    double x = 0;
    double y = 0;
};

// What a window can be told to do by a menu's predefined items.
enum class WindowAction { minimize, toggle_maximize, toggle_fullscreen, close, show_about };

// The web view's own editing commands, run on its current selection or focus.
enum class EditingCommand { copy, cut, paste, select_all, undo, redo };

// The key combination of a menu item: modifiers and one key. `key` is a name of the
// platform-free accelerator grammar: "A" to "Z", "0" to "9", "F1" to "F24", or a named
// key such as "Enter", "Space", "Delete", "ArrowUp", "Plus".
struct Accelerator {
    enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8 };
    unsigned modifiers = 0;
    std::string key;
};

// One entry of a native menu as the window shows it: a snapshot, rebuilt whenever the
// page changes the menu. `token` comes back when the user activates the entry.
struct MenuEntry {
    enum class Kind { item, check, submenu, separator };
    Kind kind = Kind::item;
    std::uint32_t token = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    std::vector<MenuEntry> children;  // submenu
};

// Called on the main thread with the token of the activated entry.
using MenuActivated = std::function<void(std::uint32_t token)>;

struct Icon {
    std::span<const std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A native window happening, in physical pixels.
struct WindowEvent {
    enum class Kind {
        resized,
        moved,
        destroyed,
        focused,
        blurred,
        scale_changed,
        theme_changed,
        // Files dragged from outside, for a backend whose drop target is the window
        // rather than the web view; reported like WebViewOptions::on_drag.
        drag_enter,
        drag_over,
        drag_drop,
        drag_leave,
    };
    WindowEvent(Kind kind) : kind(kind) {}

    Kind kind;
    PhysicalSize size;          // resized, scale_changed
    PhysicalPosition position;       // moved, drag_enter, drag_over, drag_drop
    double scale_factor = 1;         // scale_changed
    Theme theme = Theme::light;      // theme_changed
    std::vector<std::string> paths;  // drag_enter, drag_drop
};

// Files dragged over a web view from outside the program, when the page does not take
// them itself (WebViewSettings::external_drop false). One drag is: enter, any number
// of overs, then either drop or leave. Positions are in physical pixels relative to
// the window's client area.
struct DragEvent {
    enum class Kind { enter, over, drop, leave };
    DragEvent(Kind kind) : kind(kind) {}

    Kind kind;
    PhysicalPosition position;       // enter, over, drop
    std::vector<std::string> paths;  // enter, drop: the files' paths
};

enum class CloseDecision { close, keep_open };

struct WindowCallbacks {
    std::function<void(const WindowEvent&)> on_event;
    // Asked when the user asks to close the window (close button, keyboard, menu);
    // keep_open cancels the native close.
    std::function<CloseDecision()> on_close_requested;
};

struct WindowState {
    bool fullscreen = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool decorated = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool enabled = true;
    bool always_on_top = false;
};

// The application's badge for what is unread: none, a plain mark, or a count.
struct AppBadge {
    enum class Kind { none, mark, count };
    Kind kind = Kind::none;
    std::uint64_t count = 0;  // count: from 1

    friend bool operator==(const AppBadge&, const AppBadge&) = default;
};

class Window {
public:
    virtual ~Window() = default;

    virtual void set_icon(const Icon& icon) = 0;
    virtual std::string title() const = 0;
    virtual double scale_factor() const = 0;
    virtual PhysicalPosition inner_position() const = 0;
    virtual PhysicalPosition outer_position() const = 0;
    virtual PhysicalSize inner_size() const = 0;
    virtual PhysicalSize outer_size() const = 0;
    virtual WindowState state() const = 0;
    virtual Theme theme() const = 0;
    virtual void set_maximized(bool maximized) = 0;
    // The monitor that holds most of the window, if the window system knows one.
    virtual std::optional<Monitor> current_monitor() const = 0;
    // Carries out a predefined menu item's window work. `close` asks, as the close
    // button does; `show_about` shows an about box with the product name and version.
    virtual void perform(WindowAction action, const std::string& product, const std::string& version) = 0;
    // Shows `entries` as a menu bar above the web view; nullopt removes the bar.
    virtual Result<void> set_menu_bar(std::optional<std::vector<MenuEntry>> entries, MenuActivated activated) = 0;
    // Shows `entries` as a context menu at `at` (client-area physical pixels), or at the
    // pointer when `at` is absent.
    virtual Result<void> popup_menu(std::vector<MenuEntry> entries, std::optional<PhysicalPosition> at,
                                    MenuActivated activated) = 0;
    // Brings the window to the front with the keyboard focus, restored if minimised.
    // `activation_token` is the desktop's permission to take the focus (from the
    // notification that was clicked, say); may be empty.
    virtual void bring_to_front(const std::string& activation_token) = 0;
    // Shows `badge` where the desktop shows the program's (launcher, taskbar button);
    // it goes again with the window. Ignored where the desktop has no such place.
    virtual void set_badge(const AppBadge& /*badge*/) {}
    // Destroys the native window; its callbacks then report `destroyed`.
    virtual void destroy() = 0;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
    std::string method;
    std::string url;
    Headers headers;
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status = 200;
    Headers headers;
    std::vector<std::uint8_t> body;
};

// Answers one custom-scheme request. May be called once, from any thread, at any time.
using SchemeResponder = std::function<void(SchemeResponse)>;
// Called on the main thread for each request to a registered scheme.
// The request is handed over whole (its body may be large).
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// What a scheme makes of a request from its method, address and headers alone, before
// any of its body is read: read the body up to a bound, answer at once, or refuse it with no answer
// the page can read (finished at once, so the engine lets go of its body). The last two read nothing.
struct ReadSchemeBody {
    std::size_t limit = SIZE_MAX;  // the most bytes of body taken
    SchemeResponse too_large;      // the answer to a longer body, whose rest is not read
};
struct DropSchemeRequest {};
using SchemeScreening = std::variant<ReadSchemeBody, SchemeResponse, DropSchemeRequest>;
// Called on the main thread with the request without its body.
using SchemeScreen = std::function<SchemeScreening(const SchemeRequest& head)>;

struct StartupScript {
    std::string source;
    bool main_frame_only = true;
};

// started: a top-level navigation began; committed: its new document replaced the old
// one (state of the old page is gone); finished: the new document has loaded.
enum class PageLoad { started, committed, finished };

struct WebViewSettings {
    bool javascript_enabled = true;
    bool devtools = false;
    bool zoom_hotkeys = false;
    bool autoplay_without_gesture = true;
    bool general_autofill = true;
    std::optional<std::string> user_agent;
    // False keeps files dragged in from outside away from the page.
    bool external_drop = false;
    // An engine that serves the shell's schemes at an http address uses https instead.
    bool https_scheme_forms = false;
    // Capture from the engine's mock devices (the test executable); where the engine
    // has none, ignored.
    bool mock_capture_devices = false;
};

struct ProfileFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// The way back to the sender of one posted message, where the engine has one (WebKit:
// the message's reply, which settles the shell world's postMessage promise). Empty where
// there is none. Called at most once, on the main thread; dropped uncalled, it settles
// the promise with nothing.
using MessageReply = std::function<void(std::string answer)>;

struct WebViewOptions {
    std::string label;
    std::string start_url;
    ProfileFolders profile;
    // Extra switches for the browser engine (WebView2 reads them; WebKit has none).
    std::string browser_arguments;
    WebViewSettings settings;
    // In order. The first is the message-post shim, which WebView2 wires up before
    // the others.
    std::vector<StartupScript> scripts;
    std::vector<std::pair<std::string, SchemeHandler>> schemes;
    // Schemes whose requests are screened before their bodies are read; the others'
    // bodies are read whole.
    std::vector<std::pair<std::string, SchemeScreen>> scheme_screens;
    // A text posted by page script through window.ipc, with the sending page's URL.
    std::function<void(std::string message, std::string page_url, MessageReply reply)> on_message;
    // Asked before every top-level navigation; false cancels it.
    std::function<bool(const std::string& url)> on_navigation;
    std::function<void(PageLoad, const std::string& url)> on_page_load;
    // The engine's page process died (crashed, or killed for memory). True: the backend
    // loads a page again (GTK: the address it was on; Windows: the start address).
    // False: GTK shows its error page with "Try again"; Windows leaves the view as is.
    std::function<bool()> on_page_process_gone;
    // Files dragged in from outside, while external_drop is false.
    std::function<void(const DragEvent&)> on_drag;
    // The one origin (scheme://host[:port]) the engine's own notifications are allowed
    // for; every other origin is denied. Empty: none. What it shows goes to the sink.
    // Where the backend asks the person for the camera, the location and the like
    // (GTK), this is also the one origin that may ask.
    std::string notification_origin;
    std::shared_ptr<EngineNotificationSink> engine_notifications;
};

class WebView {
public:
    virtual ~WebView() = default;

    // Runs script text in the page; the result is not read. Main thread only.
    virtual void evaluate_script(const std::string& script) = 0;
    virtual void navigate(const std::string& url) = 0;
    virtual std::string url() const = 0;
    virtual void run_editing_command(EditingCommand command) = 0;
    // False while the page's process is known not to answer (busy or hung); such a
    // page cannot hold the window.
    virtual bool page_responsive() const { return true; }
    // Removes the web view; its window stays.
    virtual void destroy() = 0;
};

// The event loop and the factory of windows and web views.
class Runtime {
public:
    virtual ~Runtime() = default;

    // Runs the event loop on the calling (main) thread until quit(); `on_ready` is
    // called once, from inside the loop, when it has started. Returns quit's code.
    virtual int run(std::function<void()> on_ready) = 0;
    virtual void quit(int exit_code) = 0;
    // Queues work for the main thread. Safe from any thread.
    virtual void post(std::function<void()> task) = 0;
    // True on the main thread while no posted work waits: what is done now then keeps
    // its place behind everything posted before.
    virtual bool can_run_in_order_now() const { return false; }

    virtual Result<std::unique_ptr<Window>> create_window(const config::WindowConfig& config,
                                                          WindowCallbacks callbacks) = 0;
    virtual Result<std::unique_ptr<WebView>> create_webview(Window& window, WebViewOptions options) = 0;

    virtual Theme system_theme() const = 0;

    // The displays in the window system's order; the primary one, when it names one.
    virtual Result<std::vector<Monitor>> monitors() const = 0;
    virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
    virtual Result<CursorPosition> cursor_position() const = 0;
};

// This process holds an instance name for as long as the claim lives.
class InstanceClaim {
public:
    virtual ~InstanceClaim() = default;
};
// Another process holds the name and has been asked to bring its window forward.
struct InstanceHandedOver {};
// Nobody can be asked (no session bus, say): this start runs on its own.
struct InstanceUnclaimed {
    std::string reason;
};
using InstanceOutcome = std::variant<std::unique_ptr<InstanceClaim>, InstanceHandedOver, InstanceUnclaimed>;

// Claims `name` (window/single_instance.h) for this process, or hands this start over
// to the process that holds it. Call on the main thread before create_runtime.
// `on_activated` runs on the main thread while the loop runs, each time a later start
// hands over, with the desktop's permission to take the focus that the later start
// brought, for Window::bring_to_front (may be empty).
InstanceOutcome claim_instance(const std::string& name, std::function<void(std::string activation_token)> on_activated);

// Sets up the platform's windowing and web view runtime on the calling thread.
Result<std::unique_ptr<Runtime>> create_runtime();

WebEngine web_engine();

// How the system spells file paths: drive letters and backslashes, or "/" alone.
enum class PathConvention { windows, posix };
PathConvention path_convention();

// Fills `bytes` from the operating system's cryptographic random source.
Result<void> fill_random(std::span<std::uint8_t> bytes);

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const char* name, std::function<void()> work);

enum class KnownFolder {
    local_app_data,  // per-user application data (Linux: $XDG_DATA_HOME)
    roaming_app_data,
    cache,           // per-user cache (Linux: $XDG_CACHE_HOME)
    config,
    home,
    desktop,
    documents,
    downloads,
    music,
    pictures,
    public_share,
    templates,
    videos,
    temp,
};

std::optional<std::filesystem::path> known_folder(KnownFolder folder);

Result<std::filesystem::path> executable_path();

// The executable's path as it was looked up the first time anyone asked, once per
// process; a failed lookup is remembered as well and never retried. Shared by every
// backend (platform/remembered_executable_path.cpp).
const Result<std::filesystem::path>& remembered_executable_path();

// Where notifications go on this platform, raised under `app_name` and the
// application `identifier`.
std::shared_ptr<ToastDelivery> create_toast_delivery(const std::string& app_name,
                                                                   const std::string& identifier);

// Makes the program known to the desktop's notifications where the platform needs
// that and nothing has done it yet (Windows: the identity's registry key, written only
// when missing, its icon kept in `cache_folder`). Elsewhere it does nothing.
void register_toast_identity(const std::string& app_name, const std::string& identifier,
                             const std::filesystem::path& cache_folder);

// Sets a variable in the process environment (read by the web view runtime).
void set_environment_variable(const std::string& name, const std::string& value);

}  // namespace kole::platform
