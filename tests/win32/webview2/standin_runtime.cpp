// The stand-in runtime: see standin_runtime.h.

#include "standin_runtime.h"

#include "platform/win32/environment_options.h"

#include <webview2_stubs.h>

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <deque>
#include <functional>
#include <string>

using namespace kole::platform::win32;

namespace standin {

namespace {

// Each wide character is cut down to one byte, so the result has as many bytes as the text has
// characters. Its callers use it to put URIs into the recorded call strings.
std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());  // the tests use ASCII
}

// The string getters below go through here because a COM caller frees a returned string with
// CoTaskMemFree. A pointer into one of our own members would make the caller free memory it does
// not own.
LPWSTR copy(const std::wstring& text)
{
    return co_task_string(text);
}

// The runtime's objects: one interface chain each, answering every IID of the chain.
template<typename Most>
class Object : public Most {
public:
    // The list decides what QueryInterface admits to. A derived class may pass a shorter list than
    // its base type implements, which is how an older runtime is imitated: the methods are there,
    // but the host cannot ask for them.
    explicit Object(std::vector<GUID> iids) : m_iids(std::move(iids)) {}
    // Virtual because Release deletes through this template, while the object made is a further
    // derived class with members of its own to destroy.
    virtual ~Object() = default;

    // One pointer serves every listed IID, since the interfaces of a chain derive from one another
    // and share a single vtable. That holds only while the list names ancestors of Most. IUnknown
    // is answered even when the list is empty, and on a refusal the caller's pointer has already
    // been set to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != iid_unknown && std::find(m_iids.begin(), m_iids.end(), iid) == m_iids.end())
            return E_NOINTERFACE;
        *out = static_cast<Most*>(this);
        // The caller gets a reference of its own and must release it.
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because m_count is gone once the object has deleted itself.
        const ULONG left = --m_count;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::vector<GUID> m_iids;
    // An object is born with one reference, which belongs to whoever called new. Code that wraps a
    // new object must therefore adopt it rather than add a second reference, or it would never be
    // deleted.
    std::atomic<ULONG> m_count {1};
};

// A counted pointer with two ways in. The constructor adopts a reference the caller already owns,
// such as the one from new; retain adds a reference to a pointer that somebody else owns, such as
// a handler passed in by the host. Mixing them up either leaks the object or releases it too
// early.
template<typename T>
struct Ref {
    T* pointer = nullptr;
    Ref() = default;
    explicit Ref(T* adopted) : pointer(adopted) {}
    Ref(const Ref& other) : pointer(other.pointer) { if (pointer) pointer->AddRef(); }
    // The parameter is taken by value, so the new reference is held before the old one is
    // released, when the parameter dies at the end. That makes self-assignment harmless, and
    // assigning {} empties the slot.
    Ref& operator=(Ref other) { std::swap(pointer, other.pointer); return *this; }
    ~Ref() { if (pointer) pointer->Release(); }
    static Ref retain(T* borrowed) { if (borrowed) borrowed->AddRef(); return Ref(borrowed); }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
};

// Completions arrive later on the calling thread's message loop, as the runtime's do.
class Later {
public:
    // Queues the work and posts one message for it, so the work runs in the order it was queued
    // and not before run has returned. Nothing happens until the thread pumps messages. The queue
    // has no lock, so calls belong on the thread that made the window.
    void run(std::function<void()> work)
    {
        // The window is made on first use and then kept. A window's messages are delivered to the
        // thread that created it, so the first caller decides where completions run.
        if (!m_window) {
            WNDCLASSEXW window_class {};
            window_class.cbSize = sizeof window_class;
            window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
                if (message == WM_APP + 7) {
                    auto* later = reinterpret_cast<Later*>(lparam);
                    // The item is taken off the queue before it is called. Work may queue more
                    // work or pump messages itself, and a nested message would otherwise find the
                    // same item still in front and run it twice.
                    auto work = std::move(later->m_queue.front());
                    later->m_queue.pop_front();
                    work();
                    return 0;
                }
                return DefWindowProcW(window, message, wparam, lparam);
            };
            window_class.lpszClassName = L"KoleStandInRuntime";
            RegisterClassExW(&window_class);
            // A message-only window: it is not visible and gets no broadcasts, but it can receive
            // posted messages, which is all that is needed here.
            m_window = CreateWindowExW(0, L"KoleStandInRuntime", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                       nullptr);
        }
        m_queue.push_back(std::move(work));
        // Exactly one message is posted for each queued item, which is why the window procedure
        // can take the front of the queue without checking that it is not empty.
        PostMessageW(m_window, WM_APP + 7, 0, reinterpret_cast<LPARAM>(this));
    }

private:
    HWND m_window = nullptr;
    std::deque<std::function<void()>> m_queue;
};

// All the state of the imitation: what the test asked for, what the host did, and the host's
// handlers waiting to be raised. The COM objects keep little themselves and read or write this
// instead, so two Settings or Controller objects made one after the other show the same values.
struct World {
    Behaviour behaviour;
    Recorded recorded;
    Later later;
    // Made by the first get_CoreWebView2 and handed out again after that, so the host sees one
    // identity. It is also the sender passed to the web view's handlers, and it is null if the
    // host never asked for the web view.
    Ref<ICoreWebView2> webview;
    // Each of these slots holds one handler. Registering again replaces the earlier one, and an
    // empty slot means that the matching raise function has nobody to call.
    Ref<ICoreWebView2WindowCloseRequestedEventHandler> on_close;
    Ref<ICoreWebView2ContentLoadingEventHandler> on_content_loading;
    Ref<ICoreWebView2NavigationCompletedEventHandler> on_navigation_completed;
    Ref<ICoreWebView2NavigationStartingEventHandler> on_navigation_starting;
    Ref<ICoreWebView2NewWindowRequestedEventHandler> on_new_window;
    Ref<ICoreWebView2PermissionRequestedEventHandler> on_permission;
    Ref<ICoreWebView2WebMessageReceivedEventHandler> on_web_message;
    Ref<ICoreWebView2WebResourceRequestedEventHandler> on_resource;
    Ref<ICoreWebView2ProcessFailedEventHandler> on_process_failed;
    Ref<ICoreWebView2AcceleratorKeyPressedEventHandler> on_accelerator_key;
    Ref<ICoreWebView2FrameCreatedEventHandler> on_frame_created;
    Ref<ICoreWebView2NotificationReceivedEventHandler> on_notification;
    // Keeps each raised notification alive after its event, so the host can report on it later and
    // a test can ask for it to be closed. The position in the list is the number stored in its
    // record.
    std::vector<Ref<ICoreWebView2Notification>> notifications;
    // Each child frame, by its number: what the host subscribed on it.
    std::vector<Ref<ICoreWebView2Frame>> frames;
    // Every environment's BrowserProcessExited handler, with its environment.
    std::vector<std::pair<ICoreWebView2Environment*, Ref<ICoreWebView2BrowserProcessExitedEventHandler>>>
        on_browser_exited;
};

// The single World, made on first use. The result read from the environment variable is parsed as
// hexadecimal, so 80004005 becomes the HRESULT 0x80004005. It is read once, and a later reset
// replaces it along with the rest of the behaviour.
World& world()
{
    static World* the_world = [] {
        auto* made = new World;  // outlives every object the host still holds
        // A program that is not a test (the shell itself) chooses the outcome this way.
        if (const char* result = std::getenv("KOLE_STANDIN_ENVIRONMENT_RESULT"))
            made->behaviour.environment_result = static_cast<HRESULT>(std::strtoul(result, nullptr, 16));
        return made;
    }();
    return *the_world;
}

// The calls are kept in the order they arrive, so a test can check the sequence as well as the
// presence of a call. The length of this list also supplies the registration tokens.
void record(std::string call)
{
    world().recorded.calls.push_back(std::move(call));
}

// Records a registration and gives its outcome.
HRESULT registration(std::string call)
{
    // The failing call is matched as a prefix. With failing_call set to
    // "AddWebResourceRequestedFilter", both that filter call and the longer one ending in
    // WithRequestSourceKinds fail; adding a space after the name singles out the first, because
    // its URI follows a space. An empty failing_call makes nothing fail.
    const auto& behaviour = world().behaviour;
    // Decided before the string is moved into the record, after which its contents can no longer
    // be relied on.
    const bool fails = !behaviour.failing_call.empty() && call.starts_with(behaviour.failing_call);
    // A call that is about to fail is recorded too, so a test can see that the host tried it.
    record(std::move(call));
    return fails ? behaviour.failing_result : S_OK;
}

// Makes the getter and setter for one boolean setting, stored in the recorded settings under the
// property's own name. A setting the host never wrote reads as TRUE, so a test can tell "left
// alone" from "set to TRUE" by whether the map has an entry.
#define STANDIN_FLAG(owner, name)                                                                                     \
    HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override                                                      \
    {                                                                                                                 \
        auto found = world().recorded.settings.find(#name);                                                          \
        *value = found == world().recorded.settings.end() ? TRUE : found->second;                                    \
        return S_OK;                                                                                                  \
    }                                                                                                                 \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override                                                       \
    {                                                                                                                 \
        world().recorded.settings[#name] = value;                                                                    \
        record("put_" #name);                                                                                        \
        return S_OK;                                                                                                  \
    }

// Holds no values itself; the flags live in the shared record. That is why get_Settings can return
// a new object each time and the host still reads back what it wrote through an earlier one.
class Settings final : public Object<webview2_stub::Stub<ICoreWebView2Settings9>> {
public:
    Settings()
        : Object({__uuidof(ICoreWebView2Settings), __uuidof(ICoreWebView2Settings2), __uuidof(ICoreWebView2Settings3),
                  __uuidof(ICoreWebView2Settings4), __uuidof(ICoreWebView2Settings5), __uuidof(ICoreWebView2Settings6),
                  __uuidof(ICoreWebView2Settings7), __uuidof(ICoreWebView2Settings8), __uuidof(ICoreWebView2Settings9)})
    {
    }
    STANDIN_FLAG(Settings, IsScriptEnabled)
    STANDIN_FLAG(Settings, IsWebMessageEnabled)
    STANDIN_FLAG(Settings, AreDefaultScriptDialogsEnabled)
    STANDIN_FLAG(Settings, IsStatusBarEnabled)
    STANDIN_FLAG(Settings, AreDevToolsEnabled)
    STANDIN_FLAG(Settings, AreDefaultContextMenusEnabled)
    STANDIN_FLAG(Settings, AreHostObjectsAllowed)
    STANDIN_FLAG(Settings, IsZoomControlEnabled)
    STANDIN_FLAG(Settings, IsBuiltInErrorPageEnabled)
    STANDIN_FLAG(Settings, AreBrowserAcceleratorKeysEnabled)
    STANDIN_FLAG(Settings, IsPasswordAutosaveEnabled)
    STANDIN_FLAG(Settings, IsGeneralAutofillEnabled)
    STANDIN_FLAG(Settings, IsPinchZoomEnabled)
    STANDIN_FLAG(Settings, IsSwipeNavigationEnabled)
    STANDIN_FLAG(Settings, IsReputationCheckingRequired)
    STANDIN_FLAG(Settings, IsNonClientRegionSupportEnabled)
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override { *value = copy(L"stand-in"); return S_OK; }
    // Only the fact of the call is recorded, not the text, and get_UserAgent keeps returning its
    // fixed string afterwards.
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { record("put_UserAgent"); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* items) override
    {
        *items = COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS) override { return S_OK; }
};

// Stands for the page. Registrations go into the world's slots, from where the raise functions at
// the end call them back; script completions go through Later.
class WebView final : public Object<webview2_stub::Stub<ICoreWebView2_24>> {
public:
    WebView() : Object(iids()) {}

    // Static, because it runs to supply the base class's argument, before the object itself
    // exists. The choice is fixed when the web view is made: turning newer_interfaces off
    // afterwards does not change a web view already handed out. With it off, asking for
    // ICoreWebView2_2 gives E_NOINTERFACE.
    static std::vector<GUID> iids()
    {
        std::vector<GUID> list = {__uuidof(ICoreWebView2)};
        if (world().behaviour.newer_interfaces)
            list.insert(list.end(), {__uuidof(ICoreWebView2_2), __uuidof(ICoreWebView2_3), __uuidof(ICoreWebView2_4),
                                     __uuidof(ICoreWebView2_5), __uuidof(ICoreWebView2_6), __uuidof(ICoreWebView2_7),
                                     __uuidof(ICoreWebView2_8), __uuidof(ICoreWebView2_9), __uuidof(ICoreWebView2_10),
                                     __uuidof(ICoreWebView2_11), __uuidof(ICoreWebView2_12), __uuidof(ICoreWebView2_13),
                                     __uuidof(ICoreWebView2_14), __uuidof(ICoreWebView2_15), __uuidof(ICoreWebView2_16),
                                     __uuidof(ICoreWebView2_17), __uuidof(ICoreWebView2_18), __uuidof(ICoreWebView2_19),
                                     __uuidof(ICoreWebView2_20), __uuidof(ICoreWebView2_21), __uuidof(ICoreWebView2_22),
                                     __uuidof(ICoreWebView2_23), __uuidof(ICoreWebView2_24)});
        return list;
    }

    // The new object's first reference passes straight to the caller, so there is no AddRef here.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override
    {
        *settings = new Settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override
    {
        *uri = copy(world().behaviour.source);
        return S_OK;
    }
    // Only records the request. It raises no events and leaves the source as it was; a test drives
    // the rest with raise_navigation_starting and finish_navigation.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override
    {
        record("Navigate " + narrow(uri));
        world().recorded.navigations.push_back(uri);
        return S_OK;
    }
    // The common path of the event registrations. On a chosen failure the slot and the token are
    // left untouched, so an earlier handler stays in place. Otherwise the slot holds a reference
    // of its own, and the host may release the handler right after registering it.
    template<typename Handler>
    HRESULT keep(const char* name, Ref<Handler>& slot, Handler* handler, EventRegistrationToken* token)
    {
        if (HRESULT outcome = registration(name); FAILED(outcome))
            return outcome;
        slot = Ref<Handler>::retain(handler);
        // The token is the number of calls recorded so far, this one included: the third recorded
        // call gives token 3. It cannot be zero, and it differs between registrations until the
        // record is emptied.
        token->value = static_cast<std::int64_t>(world().recorded.calls.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        return keep("add_NavigationStarting", world().on_navigation_starting, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override
    {
        return keep("add_ContentLoading", world().on_content_loading, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override
    {
        return keep("add_NavigationCompleted", world().on_navigation_completed, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override
    {
        return keep("add_ProcessFailed", world().on_process_failed, handler, token);
    }
    // The script is stored only if the registration succeeds, and create_child_frame later copies
    // this list. On a chosen failure the error is returned at once and the handler is not called
    // at all.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override
    {
        if (HRESULT outcome = registration("AddScriptToExecuteOnDocumentCreated"); FAILED(outcome))
            return outcome;
        world().recorded.scripts.push_back(script);
        if (handler) {
            // The lambda carries a counted reference, because the host may release its handler as
            // soon as this call returns, long before the message loop gets to the completion.
            auto done = Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
            world().later.run([done] { done->Invoke(S_OK, L"id"); });
        }
        return S_OK;
    }
    // The script is not run. It is kept for the test to inspect, and the handler later receives
    // the JSON text null as the result, which is also what a script without a value gives.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override
    {
        record("ExecuteScript");
        world().recorded.executed.push_back(script);
        if (handler) {
            auto done = Ref<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
            world().later.run([done] { done->Invoke(S_OK, L"null"); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override
    {
        record("Reload");
        ++world().recorded.reloads;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        return keep("add_WebMessageReceived", world().on_web_message, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        return keep("add_NewWindowRequested", world().on_new_window, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override
    {
        return keep("add_PermissionRequested", world().on_permission, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override
    {
        return keep("add_WebResourceRequested", world().on_resource, handler, token);
    }
    // The filter is written into the recorded call as URI and context number, for the test to
    // compare. It is not applied: raise_resource_request reaches the handler whatever the URI.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override
    {
        return registration("AddWebResourceRequestedFilter " + narrow(uri) + " " + std::to_string(context));
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override
    {
        return keep("add_WindowCloseRequested", world().on_close, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NotificationReceived(ICoreWebView2NotificationReceivedEventHandler* handler,
                                                       EventRegistrationToken* token) override
    {
        return keep("add_NotificationReceived", world().on_notification, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler,
                                               EventRegistrationToken* token) override
    {
        return keep("add_FrameCreated", world().on_frame_created, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override
    {
        // The source kinds are a set of flags, so they are written in hexadecimal. Sixteen
        // characters are ample for the eight digits of a 32-bit value and the terminator.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(kinds));
        return registration("AddWebResourceRequestedFilterWithRequestSourceKinds " + narrow(uri) + " "
                            + std::to_string(context) + " " + hex);
    }
};

// Like the web view, it offers the later interfaces only if newer_interfaces is set when it is
// made. Visibility, bounds and the drop setting are kept in the shared record, so the getters
// return what the host last put there or what the test placed there.
class Controller final : public Object<webview2_stub::Stub<ICoreWebView2Controller4>> {
public:
    Controller()
        : Object(world().behaviour.newer_interfaces
                     ? std::vector<GUID> {__uuidof(ICoreWebView2Controller), __uuidof(ICoreWebView2Controller2),
                                          __uuidof(ICoreWebView2Controller3), __uuidof(ICoreWebView2Controller4)}
                     : std::vector<GUID> {__uuidof(ICoreWebView2Controller)})
    {
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override { *visible = world().recorded.visible; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override
    {
        record("put_IsVisible");
        world().recorded.visible = visible;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override { *bounds = world().recorded.bounds; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override
    {
        record("put_Bounds");
        world().recorded.bounds = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { record("MoveFocus"); return S_OK; }
    // Does by hand what the web view's keep does, as keep is a member of the other class. A change
    // to how tokens or failures work has to be made in both places.
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) override
    {
        if (HRESULT outcome = registration("add_AcceleratorKeyPressed"); FAILED(outcome))
            return outcome;
        world().on_accelerator_key = Ref<ICoreWebView2AcceleratorKeyPressedEventHandler>::retain(handler);
        token->value = static_cast<std::int64_t>(world().recorded.calls.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override { *parent = world().recorded.controller_parent; return S_OK; }
    // Accepted without effect: get_ParentWindow goes on returning the window given when the
    // controller was created, and add_browser_window keeps using that one too.
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override
    {
        record("NotifyParentWindowPositionChanged");
        return S_OK;
    }
    // Sets a flag and nothing more. The web view, the handlers and the browser windows all stay,
    // so events can still be raised after the host has closed the controller.
    HRESULT STDMETHODCALLTYPE Close() override
    {
        record("Close");
        world().recorded.controller_closed = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override
    {
        // The web view is made only when it is first asked for. The shared slot keeps the first
        // reference, and the AddRef below pays for the pointer given to the caller.
        if (!world().webview)
            world().webview = Ref<ICoreWebView2>(new WebView);
        world().webview->AddRef();
        *webview = world().webview.pointer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override { *allow = world().recorded.allow_external_drop; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override
    {
        record("put_AllowExternalDrop");
        world().recorded.allow_external_drop = allow;
        return S_OK;
    }
};

// The runtime's drop target on its windows: it takes every drag, and counts what
// reaches it.
class BrowserDropTarget final : public Object<IDropTarget> {
public:
    BrowserDropTarget() : Object({IID_IDropTarget}) {}
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return took(effect); }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return took(effect); }
    // Leaving is counted as well. A drag that enters, moves once and leaves therefore adds three
    // to runtime_drop_calls, and a count of zero means that no drag call got through to this
    // target.
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        ++world().recorded.runtime_drop_calls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return took(effect); }

private:
    // Claims the drag as a copy whatever the data or the position, so a drag that reaches this
    // target always looks accepted to its source.
    static HRESULT took(DWORD* effect)
    {
        ++world().recorded.runtime_drop_calls;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
};

// Makes a child window filling the parent's client area, with a drop target of its own, as a
// browser's window would have. The window is listed in the record only if it could be made;
// otherwise the result is null and nothing is recorded.
HWND make_browser_window(HWND parent)
{
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = L"KoleStandInBrowser";
    // The result is ignored on purpose of repetition: from the second window on, registering fails
    // because the class already exists, and the window is then made from the existing class.
    RegisterClassExW(&window_class);
    RECT client {};
    GetClientRect(parent, &client);
    HWND window = CreateWindowExW(0, L"KoleStandInBrowser", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                                  client.bottom, parent, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    // RegisterDragDrop takes its own reference to the target, so this one may go at the end of the
    // function. The registration needs OLE to be initialised on the calling thread.
    Ref<IDropTarget> target(new BrowserDropTarget);
    RegisterDragDrop(window, target.pointer);
    world().recorded.browser_windows.push_back(window);
    return window;
}

// A response as the host gets it from CreateWebResourceResponse. Status, reason, headers and body
// are fixed by then, so the setters are not implemented.
class Response final : public Object<webview2_stub::Stub<ICoreWebView2WebResourceResponse>> {
public:
    Response(std::shared_ptr<ResourceAnswer> answer) : Object({__uuidof(ICoreWebView2WebResourceResponse)}), answer(answer) {}
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override { *status = answer->status; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { *reason = copy(answer->reason); return S_OK; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
    // Public so that ResourceRequested::put_Response can copy the contents out of the response it
    // is given.
    std::shared_ptr<ResourceAnswer> answer;
};

// Creates controllers and responses. The order of a start is: environment creation completes
// through Later, the host asks for a controller, and that completes through Later again, so a test
// has to pump messages for both steps.
class Environment final : public Object<webview2_stub::Stub<ICoreWebView2Environment5>> {
public:
    Environment()
        : Object(world().behaviour.newer_interfaces
                     ? std::vector<GUID> {__uuidof(ICoreWebView2Environment), __uuidof(ICoreWebView2Environment2),
                                          __uuidof(ICoreWebView2Environment3), __uuidof(ICoreWebView2Environment4),
                                          __uuidof(ICoreWebView2Environment5)}
                     : std::vector<GUID> {__uuidof(ICoreWebView2Environment)})
    {
    }
    HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                       EventRegistrationToken* token) override
    {
        if (HRESULT outcome = registration("add_BrowserProcessExited"); FAILED(outcome))
            return outcome;
        // Unlike the web view's slots, this list grows with each registration, since a host may
        // create one environment after another. The environment is kept as a plain pointer without
        // a reference, so the entry relies on the host holding the environment for as long as its
        // exit may be raised.
        world().on_browser_exited.push_back({this, Ref<ICoreWebView2BrowserProcessExitedEventHandler>::retain(handler)});
        token->value = static_cast<std::int64_t>(world().recorded.calls.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override
    {
        record("CreateCoreWebView2Controller");
        // Stored at once and not on completion, so the parent is known even if creating the
        // controller is set to fail.
        world().recorded.controller_parent = parent;
        auto done = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
        world().later.run([done, parent] {
            // The result is read when the completion runs, not when the call was made. A test can
            // still change controller_result between the host's call and the next pumping of
            // messages.
            const HRESULT result = world().behaviour.controller_result;
            // The browser window exists before the handler hears of the controller, so the host
            // can look for the runtime's child windows inside its completion.
            if (SUCCEEDED(result))
                make_browser_window(parent);
            // Adopts the new controller's first reference and lets it go when this lambda ends. A
            // handler that wants to keep the controller must add a reference of its own. On
            // failure the handler gets a null pointer with the error.
            Ref<ICoreWebView2Controller> controller(SUCCEEDED(result) ? new Controller : nullptr);
            done->Invoke(result, controller.pointer);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override
    {
        record("CreateWebResourceResponse");
        auto answer = std::make_shared<ResourceAnswer>();
        answer->status = status;
        answer->reason = reason ? reason : L"";
        answer->headers = headers ? headers : L"";
        // The stream is read to its end here, inside the host's call, so the answer does not
        // depend on the stream afterwards. A body of 10000 bytes arrives as 4096, 4096 and 1808,
        // and the next read gives 0 and ends the loop. A failed read ends it too, keeping what
        // came before.
        if (content) {
            char buffer[4096];
            ULONG got = 0;
            while (SUCCEEDED(content->Read(buffer, sizeof buffer, &got)) && got > 0)
                answer->body.append(buffer, got);
        }
        *response = new Response(answer);
        return S_OK;
    }
};

// Event arguments.

class Deferral final : public Object<webview2_stub::Stub<ICoreWebView2Deferral>> {
public:
    explicit Deferral(std::shared_ptr<ResourceAnswer> answer) : Object({__uuidof(ICoreWebView2Deferral)}), m_answer(answer) {}
    HRESULT STDMETHODCALLTYPE Complete() override
    {
        // The flag belongs to the answer and not to this object. If the host took two deferrals
        // for one request, completing the second is refused as well.
        if (m_answer->completed)
            return E_UNEXPECTED;  // a deferral completes once
        m_answer->completed = true;
        return S_OK;
    }

private:
    std::shared_ptr<ResourceAnswer> m_answer;
};

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// Walks over its own copy of the headers, so it stays valid after the request is released. With
// two headers, the first MoveNext gives TRUE and the second gives FALSE; with none,
// HasCurrentHeader is FALSE from the start.
class HeaderIterator final : public Object<webview2_stub::Stub<ICoreWebView2HttpHeadersCollectionIterator>> {
public:
    explicit HeaderIterator(HeaderList headers)
        : Object({__uuidof(ICoreWebView2HttpHeadersCollectionIterator)}), m_headers(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override
    {
        // Past the end there is no header to give, and the two output strings are left untouched.
        if (m_at >= m_headers.size())
            return E_FAIL;
        *name = copy(m_headers[m_at].first);
        *value = copy(m_headers[m_at].second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override { *has = m_at < m_headers.size(); return S_OK; }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override
    {
        ++m_at;
        *has_next = m_at < m_headers.size();
        return S_OK;
    }

private:
    HeaderList m_headers;
    std::size_t m_at = 0;
};

// The headers can be read only by iterating; lookups by name are not implemented. Each GetIterator
// starts again at the first header.
class RequestHeaders final : public Object<webview2_stub::Stub<ICoreWebView2HttpRequestHeaders>> {
public:
    explicit RequestHeaders(HeaderList headers)
        : Object({__uuidof(ICoreWebView2HttpRequestHeaders)}), m_headers(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override
    {
        *iterator = new HeaderIterator(m_headers);
        return S_OK;
    }

private:
    HeaderList m_headers;
};

// A body stream that gives its bytes a piece at a time, and may fail part of the way.
// It is an ordinary apartment-bound object: another thread reaches it only marshalled.
class PieceStream final : public Object<IStream> {
public:
    // The base class is initialised first, so shape.agile is read before shape is moved into its
    // member. An agile stream also answers IAgileObject, which tells COM that it may be called
    // directly from any thread; without it, another thread is meant to go through a proxy.
    PieceStream(std::shared_ptr<const std::string> body, BodyStream shape)
        : Object(shape.agile ? std::vector<GUID> {IID_ISequentialStream, IID_IStream, IID_IAgileObject}
                             : std::vector<GUID> {IID_ISequentialStream, IID_IStream})
        , m_body(std::move(body)), m_shape(std::move(shape)) {}

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG wanted, ULONG* got) override
    {
        ULONG given = 0;
        // Notes a call that arrives on a thread other than the one that made the stream, which is
        // how a test learns that the host skipped the marshalling.
        if (GetCurrentThreadId() != m_home)
            m_shape.reads->off_its_thread = true;
        if (got)
            *got = 0;
        // Checked first, so a failing stream keeps failing on every later read, and the
        // subtraction below cannot go under zero because m_at never passes the smaller of the
        // body's size and fail_at.
        if (m_at >= m_shape.fail_at)
            return STG_E_READFAULT;
        const std::size_t left = std::min(m_body->size(), m_shape.fail_at) - m_at;
        // Gives the least of what was asked for, the piece size and what is left. With a body of
        // 10 bytes, a piece of 4 and fail_at 6, large reads give 4, then 2, then STG_E_READFAULT.
        // With fail_at beyond the body they give 4, 4 and 2, and then 0 bytes.
        given = static_cast<ULONG>(std::min<std::size_t>({wanted, m_shape.piece, left}));
        std::memcpy(into, m_body->data() + m_at, given);
        m_at += given;
        // Counted in the shape's shared counters, which the test can follow while the host is
        // still reading.
        m_shape.reads->delivered += given;
        if (got)
            *got = given;
        // S_FALSE marks the end of the body, and it is a success code. A reader that tests only
        // for failure has to look at the byte count to stop.
        return given == 0 ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    // Like a stream fed from elsewhere, it cannot tell its size.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::shared_ptr<const std::string> m_body;
    BodyStream m_shape;
    std::size_t m_at = 0;
    // Set when the object is made, so the stream's home is the thread on which the host called
    // get_Content.
    DWORD m_home = GetCurrentThreadId();
};

// A request has its body either as a plain string or as a streamed one in pieces, depending on the
// constructor. get_Content looks at the streamed body first.
class Request final : public Object<webview2_stub::Stub<ICoreWebView2WebResourceRequest>> {
public:
    Request(std::wstring method, std::wstring uri, HeaderList headers, std::string body)
        : Object({__uuidof(ICoreWebView2WebResourceRequest)})
        , m_method(std::move(method)), m_uri(std::move(uri)), m_headers(std::move(headers)), m_body(std::move(body)) {}
    Request(std::wstring method, std::wstring uri, std::shared_ptr<const std::string> body, BodyStream shape)
        : Object({__uuidof(ICoreWebView2WebResourceRequest)})
        , m_method(std::move(method)), m_uri(std::move(uri)), m_streamed(std::move(body)), m_shape(std::move(shape)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { *uri = copy(m_uri); return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { *method = copy(m_method); return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
    // Each call makes a new stream starting at the first byte, so reading one does not use up
    // another. All streams made from the same shape add to the same counters.
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override
    {
        if (m_streamed) {
            *content = new PieceStream(m_streamed, m_shape);
            return S_OK;
        }
        // Like the runtime: no stream at all for a request without a body.
        *content = m_body.empty() ? nullptr
                                  : SHCreateMemStream(reinterpret_cast<const BYTE*>(m_body.data()),
                                                      static_cast<UINT>(m_body.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override
    {
        *headers = new RequestHeaders(m_headers);
        return S_OK;
    }

private:
    std::wstring m_method;
    std::wstring m_uri;
    HeaderList m_headers;
    std::string m_body;
    std::shared_ptr<const std::string> m_streamed;
    BodyStream m_shape;
};

// The arguments of one request. The host reads the request from here and puts its response or
// takes a deferral; both write into the answer that the raise function has already returned, or
// will return, to the test.
class ResourceRequested final : public Object<webview2_stub::Stub<ICoreWebView2WebResourceRequestedEventArgs>> {
public:
    ResourceRequested(Request* request, std::shared_ptr<ResourceAnswer> answer)
        : Object({__uuidof(ICoreWebView2WebResourceRequestedEventArgs)}), m_request(request), m_answer(answer) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override
    {
        m_request->AddRef();
        *request = m_request.pointer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override
    {
        *response = nullptr;
        return S_OK;
    }
    // Copies the response into the test's answer. The argument must be one that
    // Environment::CreateWebResourceResponse made, since it is cast to Response without a check.
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override
    {
        auto* ours = static_cast<Response*>(response);
        // Copying the whole answer would overwrite the completed flag with the one from the
        // response's own answer, so the flag is saved and put back. has_response is set after the
        // copy for the same reason.
        const bool completed = m_answer->completed;
        *m_answer = *ours->answer;
        m_answer->completed = completed;
        m_answer->has_response = true;
        return S_OK;
    }
    // Recorded, so a test can tell whether the host meant to answer later or did so within its
    // handler.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override
    {
        record("GetDeferral");
        *deferral = new Deferral(m_answer);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override
    {
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
        return S_OK;
    }

private:
    Ref<Request> m_request;
    std::shared_ptr<ResourceAnswer> m_answer;
};

// One argument type for messages from the top document and from child frames; only the handler it
// is passed to differs.
class WebMessage final : public Object<webview2_stub::Stub<ICoreWebView2WebMessageReceivedEventArgs>> {
public:
    WebMessage(std::wstring source, std::wstring text)
        : Object({__uuidof(ICoreWebView2WebMessageReceivedEventArgs)}), m_source(std::move(source)), m_text(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { *source = copy(m_source); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { *json = copy(L"\"" + m_text + L"\""); return S_OK; }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override { *text = copy(m_text); return S_OK; }

private:
    std::wstring m_source;
    std::wstring m_text;
};

// A child frame of the top document. Its own posts are raised here, on the frame's
// WebMessageReceived, never on the web view's.
class Frame final : public Object<webview2_stub::Stub<ICoreWebView2Frame2>> {
public:
    explicit Frame(std::wstring name) : Object({__uuidof(ICoreWebView2Frame), __uuidof(ICoreWebView2Frame2)}), m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { *name = copy(m_name); return S_OK; }
    HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override { *destroyed = FALSE; return S_OK; }
    // Recorded with the word "frame" in front, so it cannot be confused with the web view's
    // registration of the same name. It does not go through registration, so a failing_call has no
    // effect on it.
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override
    {
        record("frame add_WebMessageReceived");
        on_message = Ref<ICoreWebView2FrameWebMessageReceivedEventHandler>::retain(handler);
        token->value = static_cast<std::int64_t>(world().recorded.calls.size());
        return S_OK;
    }
    // The token is not looked at: a frame holds a single handler, so removing any registration
    // empties the slot.
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override
    {
        on_message = {};
        return S_OK;
    }
    Ref<ICoreWebView2FrameWebMessageReceivedEventHandler> on_message;

private:
    std::wstring m_name;
};

// Holds its own reference to the frame and gives the host another one with each get_Frame.
class FrameCreated final : public Object<webview2_stub::Stub<ICoreWebView2FrameCreatedEventArgs>> {
public:
    explicit FrameCreated(ICoreWebView2Frame* frame)
        : Object({__uuidof(ICoreWebView2FrameCreatedEventArgs)}), m_frame(Ref<ICoreWebView2Frame>::retain(frame)) {}
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override
    {
        m_frame->AddRef();
        *frame = m_frame.pointer;
        return S_OK;
    }

private:
    Ref<ICoreWebView2Frame> m_frame;
};

// Gives the host the texts and flags chosen by the test, and writes what the host reports into the
// shared record. The same record is held by NotificationReceived, whose put_Handled decides
// whether reports are accepted.
class Notification final : public Object<webview2_stub::Stub<ICoreWebView2Notification>> {
public:
    Notification(RaisedNotification given, std::shared_ptr<NotificationRecord> record)
        : Object({__uuidof(ICoreWebView2Notification)}), m_given(std::move(given)), m_record(std::move(record)) {}
    HRESULT STDMETHODCALLTYPE get_Title(LPWSTR* value) override { *value = copy(m_given.title); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Body(LPWSTR* value) override { *value = copy(m_given.body); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Tag(LPWSTR* value) override { *value = copy(m_given.tag); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IconUri(LPWSTR* value) override { *value = copy(m_given.icon_uri); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsSilent(BOOL* value) override { *value = m_given.silent; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_RequiresInteraction(BOOL* value) override
    {
        *value = m_given.requires_interaction;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ShouldRenotify(BOOL* value) override { *value = m_given.renotify; return S_OK; }
    HRESULT STDMETHODCALLTYPE ReportShown() override { return report("ReportShown"); }
    HRESULT STDMETHODCALLTYPE ReportClicked() override { return report("ReportClicked"); }
    HRESULT STDMETHODCALLTYPE ReportClosed() override { return report("ReportClosed"); }
    // One handler at a time, hence the fixed token. It is kept on the notification itself, where
    // request_notification_close finds it.
    HRESULT STDMETHODCALLTYPE add_CloseRequested(ICoreWebView2NotificationCloseRequestedEventHandler* handler,
                                                 EventRegistrationToken* token) override
    {
        on_close = Ref<ICoreWebView2NotificationCloseRequestedEventHandler>::retain(handler);
        token->value = 1;
        return S_OK;
    }
    Ref<ICoreWebView2NotificationCloseRequestedEventHandler> on_close;

private:
    // Reports count only once the host has taken the notification over by setting Handled. Before
    // that, ReportShown is stored as "ReportShown refused" and the host gets an error; afterwards
    // it is stored as "ReportShown". Both kinds stay in order in one list.
    HRESULT report(const std::string& what)
    {
        if (!m_record->handled) {
            m_record->reports.push_back(what + " refused");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        m_record->reports.push_back(what);
        return S_OK;
    }
    RaisedNotification m_given;
    std::shared_ptr<NotificationRecord> m_record;
};

class NotificationReceived final : public Object<webview2_stub::Stub<ICoreWebView2NotificationReceivedEventArgs>> {
public:
    NotificationReceived(std::wstring origin, ICoreWebView2Notification* notification,
                         std::shared_ptr<NotificationRecord> record)
        : Object({__uuidof(ICoreWebView2NotificationReceivedEventArgs)})
        , m_origin(std::move(origin))
        , m_notification(Ref<ICoreWebView2Notification>::retain(notification))
        , m_record(std::move(record)) {}
    HRESULT STDMETHODCALLTYPE get_SenderOrigin(LPWSTR* value) override { *value = copy(m_origin); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Notification(ICoreWebView2Notification** value) override
    {
        m_notification->AddRef();
        *value = m_notification.pointer;
        return S_OK;
    }
    // Writes through to the shared record, so the choice takes effect on the notification's
    // reports at once and the test sees it as well.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { m_record->handled = value; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override { *value = m_record->handled; return S_OK; }

private:
    std::wstring m_origin;
    Ref<ICoreWebView2Notification> m_notification;
    std::shared_ptr<NotificationRecord> m_record;
};

// Collects what the host decides about a new window. The members are public because
// raise_new_window reads them after the handler has returned.
class NewWindow final : public Object<webview2_stub::Stub<ICoreWebView2NewWindowRequestedEventArgs>> {
public:
    explicit NewWindow(std::wstring uri) : Object({__uuidof(ICoreWebView2NewWindowRequestedEventArgs)}), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { *uri = copy(m_uri); return S_OK; }
    // Only whether a window was given is remembered. No reference is taken, and get_NewWindow goes
    // on returning null.
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override { gave_window = window != nullptr; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override { *window = nullptr; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { handled = value; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override { *value = handled; return S_OK; }
    BOOL handled = FALSE;
    bool gave_window = false;

private:
    std::wstring m_uri;
};

// Carries the host's decision back to raise_permission_requested. A handler that sets nothing
// leaves the state at DEFAULT, which the test can tell from an explicit allow or deny.
class PermissionRequest final : public Object<webview2_stub::Stub<ICoreWebView2PermissionRequestedEventArgs>> {
public:
    PermissionRequest(std::wstring uri, COREWEBVIEW2_PERMISSION_KIND kind)
        : Object({__uuidof(ICoreWebView2PermissionRequestedEventArgs)}), m_uri(std::move(uri)), m_kind(kind) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { *uri = copy(m_uri); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override { *kind = m_kind; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { *value = FALSE; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* value) override { *value = state; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override { state = value; return S_OK; }
    COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

private:
    std::wstring m_uri;
    COREWEBVIEW2_PERMISSION_KIND m_kind;
};

// Carries one navigation to the host and its Cancel choice back. The navigation always looks like
// one that the user did not start and that is not a redirect, with no request headers.
class NavigationStarting final : public Object<webview2_stub::Stub<ICoreWebView2NavigationStartingEventArgs>> {
public:
    explicit NavigationStarting(std::wstring uri)
        : Object({__uuidof(ICoreWebView2NavigationStartingEventArgs)}), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { *uri = copy(m_uri); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { *value = FALSE; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override { *value = FALSE; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override
    {
        *headers = new RequestHeaders({});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override { *value = cancel; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override { cancel = value; return S_OK; }
    BOOL cancel = FALSE;

private:
    std::wstring m_uri;
};

class AcceleratorKey final : public Object<webview2_stub::Stub<ICoreWebView2AcceleratorKeyPressedEventArgs>> {
public:
    AcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key)
        : Object({__uuidof(ICoreWebView2AcceleratorKeyPressedEventArgs)}), m_kind(kind), m_key(key) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override { *kind = m_kind; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override { *key = m_key; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override { *lparam = 1; return S_OK; }
    // These values and the LParam are the same for every event, so a handler can tell key events
    // apart only by the kind and the virtual key.
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override
    {
        *status = {1, 0, FALSE, FALSE, FALSE, FALSE};
        return S_OK;
    }
    // The parameter hides the member of the same name, so the member has to be reached through
    // this.
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { *handled = this->handled; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { this->handled = handled; return S_OK; }
    BOOL handled = FALSE;

private:
    COREWEBVIEW2_KEY_EVENT_KIND m_kind;
    UINT m_key;
};

class ProcessFailed final : public Object<webview2_stub::Stub<ICoreWebView2ProcessFailedEventArgs>> {
public:
    explicit ProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
        : Object({__uuidof(ICoreWebView2ProcessFailedEventArgs)}), m_kind(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override
    {
        *kind = m_kind;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

// Arguments for an event from which only its arrival matters. The IID list is empty, so
// QueryInterface answers for nothing but IUnknown; the handler receives the typed pointer
// directly.
class Empty final : public Object<webview2_stub::Stub<ICoreWebView2ContentLoadingEventArgs>> {
public:
    Empty() : Object({}) {}
};

class EmptyCompleted final : public Object<webview2_stub::Stub<ICoreWebView2NavigationCompletedEventArgs>> {
public:
    EmptyCompleted() : Object({}) {}
};

}  // namespace

// Starts a test afresh: the new behaviour is in place, the record is empty, and the references
// listed here are released, which may destroy host objects. Dropping the web view matters because
// the next one is then built with the new choice of interfaces. Work still queued in Later is not
// removed; it runs when messages are next pumped and sees the new behaviour.
void reset(const Behaviour& behaviour)
{
    auto& w = world();
    w.behaviour = behaviour;
    w.recorded = {};
    w.webview = {};
    w.on_close = {};
    w.on_content_loading = {};
    w.on_navigation_completed = {};
    w.on_navigation_starting = {};
    w.on_new_window = {};
    w.on_web_message = {};
    w.on_resource = {};
    w.on_process_failed = {};
    w.on_accelerator_key = {};
    w.on_frame_created = {};
    w.on_notification = {};
    w.notifications = {};
    w.frames = {};
    w.on_browser_exited = {};
}

// The reference stays valid for the whole run, as the World is never deleted, but reset empties
// what it refers to.
Recorded& recorded()
{
    return world().recorded;
}

// Raises the event and returns the answer as it stands when the handler returns. If the host took
// a deferral, the answer may still be unfinished; it is shared, so the test pumps messages and
// watches the same object until completed is set. Without a handler the answer comes back
// untouched.
std::shared_ptr<ResourceAnswer> raise_resource_request(const std::wstring& method, const std::wstring& uri,
                                                       const HeaderList& headers, const std::string& body)
{
    auto answer = std::make_shared<ResourceAnswer>();
    if (!world().on_resource)
        return answer;
    // The request's first reference goes to the arguments, and theirs to this local. If the host
    // kept neither, both are destroyed on return.
    Ref<ResourceRequested> args(new ResourceRequested(new Request(method, uri, headers, body), answer));
    world().on_resource->Invoke(world().webview.pointer, args.pointer);
    return answer;
}

// As above, but with a body delivered in pieces or failing part of the way, and without headers.
// The body is shared with the streams and not copied, so a large one costs its memory once.
std::shared_ptr<ResourceAnswer> raise_resource_request(const std::wstring& method, const std::wstring& uri,
                                                       std::shared_ptr<const std::string> body, const BodyStream& stream)
{
    auto answer = std::make_shared<ResourceAnswer>();
    if (!world().on_resource)
        return answer;
    Ref<ResourceRequested> args(new ResourceRequested(new Request(method, uri, std::move(body), stream), answer));
    world().on_resource->Invoke(world().webview.pointer, args.pointer);
    return answer;
}

// Delivers the message within this call, not through Later, so what the host does in its handler
// has happened by the time this returns.
void post_web_message(const std::wstring& source, const std::wstring& text)
{
    if (!world().on_web_message)
        return;
    Ref<WebMessage> args(new WebMessage(source, text));
    world().on_web_message->Invoke(world().webview.pointer, args.pointer);
}

// Returns the frame's number for post_frame_message, counting from 0 since the last reset. The
// scripts are copied as they are now, so one added afterwards does not appear in this frame's run.
int create_child_frame(const std::wstring& name)
{
    auto& w = world();
    // Every start-up script the host added runs in the child frame's new document too.
    w.recorded.child_frame_runs.push_back(w.recorded.scripts);
    Ref<ICoreWebView2Frame> frame(new Frame(name));
    // Stored before the event is raised, so the frame outlives the arguments and has its number
    // even if the host does not listen for new frames.
    w.frames.push_back(frame);
    if (w.on_frame_created) {
        Ref<FrameCreated> args(new FrameCreated(frame.pointer));
        w.on_frame_created->Invoke(w.webview.pointer, args.pointer);
    }
    return static_cast<int>(w.frames.size()) - 1;
}

void post_frame_message(int frame, const std::wstring& source, const std::wstring& text)
{
    // An unknown number, including a negative one that becomes huge in the conversion, makes at
    // throw std::out_of_range. The cast holds because create_child_frame, which fills the list,
    // makes nothing but Frame objects.
    auto* raised = static_cast<Frame*>(world().frames.at(static_cast<std::size_t>(frame)).pointer);
    if (!raised->on_message)
        return;
    Ref<WebMessage> args(new WebMessage(source, text));
    raised->on_message->Invoke(raised, args.pointer);
}

// Returns the record that the host's reports go into, now or later. If nobody listens, the
// notification exists all the same but stays unhandled.
std::shared_ptr<NotificationRecord> raise_notification(const RaisedNotification& notification)
{
    auto& w = world();
    auto record = std::make_shared<NotificationRecord>();
    // Taken before the notification is added, so it is the index the notification is about to get:
    // 0 for the first, 1 for the second.
    record->number = w.notifications.size();
    Ref<ICoreWebView2Notification> made(new Notification(notification, record));
    w.notifications.push_back(made);
    if (w.on_notification) {
        Ref<NotificationReceived> args(new NotificationReceived(notification.sender_origin, made.pointer, record));
        w.on_notification->Invoke(w.webview.pointer, args.pointer);
    }
    return record;
}

// Looks the notification up by the number in its record. A record from before a reset no longer
// belongs to an entry in the list, so use it only within the same run.
void request_notification_close(const NotificationRecord& record)
{
    auto* notification = static_cast<Notification*>(world().notifications.at(record.number).pointer);
    if (notification->on_close)
        notification->on_close->Invoke(notification, nullptr);
}

// Works out what the page would get back from window.open. A window given by the host comes first;
// an event left unhandled means the runtime opens its own popup. If it was handled without a
// window, the features decide: "width=300" gives a dummy window object, while "width=300,NoOpener"
// gives null.
OpenedWindow raise_new_window(const std::wstring& uri, const std::wstring& features)
{
    Ref<NewWindow> args(new NewWindow(uri));
    if (world().on_new_window)
        world().on_new_window->Invoke(world().webview.pointer, args.pointer);
    if (args->gave_window)
        return OpenedWindow::given;
    if (!args->handled)
        return OpenedWindow::popup;
    // Lowered first, so the two words are found in any mixture of capitals. They are searched for
    // as plain text anywhere in the string.
    std::wstring lower;
    for (wchar_t c : features)
        lower += static_cast<wchar_t>(std::towlower(c));
    const bool no_opener = lower.find(L"noopener") != std::wstring::npos || lower.find(L"noreferrer") != std::wstring::npos;
    return no_opener ? OpenedWindow::null : OpenedWindow::dummy;
}

// Reads a missing entry as true, the same default that the settings getter uses. The two must
// agree, or this would contradict what the host reads.
bool reputation_checking_required()
{
    const auto& settings = world().recorded.settings;
    auto found = settings.find("IsReputationCheckingRequired");
    return found == settings.end() || found->second;
}

// The state is read as soon as the handler returns, so only a decision made inside the handler is
// seen. Without a handler the result is DEFAULT, the same as from a handler that decides nothing.
COREWEBVIEW2_PERMISSION_STATE raise_permission_requested(const std::wstring& uri, COREWEBVIEW2_PERMISSION_KIND kind)
{
    if (!world().on_permission)
        return COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    Ref<PermissionRequest> args(new PermissionRequest(uri, kind));
    world().on_permission->Invoke(world().webview.pointer, args.pointer);
    return args->state;
}

void raise_window_close_requested()
{
    if (world().on_close)
        world().on_close->Invoke(world().webview.pointer, nullptr);
}

// Tells whether the host cancelled the navigation. It does not move the web view to the URI; for
// one that was let through, the test goes on to call finish_navigation.
bool raise_navigation_starting(const std::wstring& uri)
{
    if (!world().on_navigation_starting)
        return false;
    Ref<NavigationStarting> args(new NavigationStarting(uri));
    world().on_navigation_starting->Invoke(world().webview.pointer, args.pointer);
    return args->cancel;
}

// The source is changed before either event, so a handler that asks for it already gets the new
// URI. Content loading is raised before completion, the order in which a host expects them.
void finish_navigation(const std::wstring& uri)
{
    world().behaviour.source = uri;
    if (world().on_content_loading) {
        Ref<Empty> args(new Empty);
        world().on_content_loading->Invoke(world().webview.pointer, args.pointer);
    }
    if (world().on_navigation_completed) {
        Ref<EmptyCompleted> args(new EmptyCompleted);
        world().on_navigation_completed->Invoke(world().webview.pointer, args.pointer);
    }
}

void raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
{
    if (!world().on_process_failed)
        return;
    Ref<ProcessFailed> args(new ProcessFailed(kind));
    world().on_process_failed->Invoke(world().webview.pointer, args.pointer);
}

void raise_browser_process_exited()
{
    if (world().on_browser_exited.empty())
        return;
    // Takes the most recent registration, which belongs to the newest environment. The pair is
    // copied out of the list, so the handler keeps a reference during the call even if it causes
    // the list to change.
    auto [environment, handler] = world().on_browser_exited.back();
    handler->Invoke(environment, nullptr);
}

// Gives the live behaviour and not a copy, so a test can change one outcome in the middle of a
// run, for example a result that a queued completion has yet to read.
Behaviour& behaviour()
{
    return world().behaviour;
}

// Adds another browser window under the parent of the last controller asked for, as when the
// runtime makes a window after start-up. It gets its own drop target, just like the first.
HWND add_browser_window()
{
    return make_browser_window(world().recorded.controller_parent);
}

// The return value tells whether the host claimed the key. Without a handler no key is claimed.
bool raise_accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key)
{
    if (!world().on_accelerator_key)
        return false;
    Ref<AcceleratorKey> args(new AcceleratorKey(kind, virtual_key));
    // The sender is the controller, which the host does not look at.
    world().on_accelerator_key->Invoke(nullptr, args.pointer);
    return args->handled;
}

}  // namespace standin

namespace {

HRESULT create_environment(PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    using namespace standin;
    auto& recorded = world().recorded;
    if (browser_folder)
        record("browser folder given");
    recorded.user_data_folder = user_data_folder ? user_data_folder : L"";
    // The options are read in full before this function returns, so the caller may release them
    // right afterwards. Nothing of them is used by the queued completion.
    if (options) {
        LPWSTR text = nullptr;
        // The returned string belongs to us and is freed once it has been copied into the record.
        // A getter that fails or gives null leaves the recorded value as it was.
        if (SUCCEEDED(options->get_AdditionalBrowserArguments(&text)) && text) {
            recorded.browser_arguments = text;
            CoTaskMemFree(text);
        }
        if (SUCCEEDED(options->get_Language(&text)) && text) {
            recorded.language = text;
            CoTaskMemFree(text);
        }
        ICoreWebView2EnvironmentOptions6* six = nullptr;
        // The browser extension setting belongs to a later options interface, so it is asked for
        // separately. If the options do not offer it, the recorded value stays as it was.
        if (SUCCEEDED(options->QueryInterface(__uuidof(ICoreWebView2EnvironmentOptions6), reinterpret_cast<void**>(&six)))) {
            // Starts as TRUE, so TRUE is also what gets recorded if the getter writes nothing.
            BOOL enabled = TRUE;
            six->get_AreBrowserExtensionsEnabled(&enabled);
            recorded.browser_extensions_enabled = enabled;
            six->Release();
        }
    }
    auto done = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
    // Success is returned straight away, even when the environment is set to fail. The failure
    // arrives only in the completion, with a null environment, and environment_result is read at
    // that moment.
    world().later.run([done] {
        const HRESULT result = world().behaviour.environment_result;
        Ref<ICoreWebView2Environment> environment(SUCCEEDED(result) ? new Environment : nullptr);
        done->Invoke(result, environment.pointer);
    });
    return S_OK;
}

}  // namespace

// The runtime client library's entry point, which the official loader calls.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL, int, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)
{
    standin::record("CreateWebViewEnvironmentWithOptionsInternal");
    // The options arrive as a plain IUnknown and have to be asked for their real interface. If
    // there are none, or they do not answer, typed stays null and creation goes on without
    // options.
    ICoreWebView2EnvironmentOptions* typed = nullptr;
    if (options)
        options->QueryInterface(__uuidof(ICoreWebView2EnvironmentOptions), reinterpret_cast<void**>(&typed));
    const HRESULT result = create_environment(nullptr, user_data_folder, typed, handler);
    // Releases the reference gained by QueryInterface. The caller's own reference to the options
    // is not touched.
    if (typed)
        typed->Release();
    return result;
}
