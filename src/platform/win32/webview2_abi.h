/*
 * Describes binary layouts for code that talks to WebView2 objects through raw COM vtables, so the
 * order of methods and the size of fields are a contract with another binary that the compiler
 * cannot check. Control starts at the entry point typed at the end: its handler receives an
 * environment, which creates a controller, which gives the core web view. The web view hands out
 * its settings and takes event handlers, whose Invoke receives an arguments object. Numbered
 * versions of the controller, settings and web view extend the one before and are reached by
 * QueryInterface with their iid.
 */
#pragma once

// The WebView2 interfaces the shell calls and implements, declared slot by slot from
// webview2_vtables.tsv beside this file: no header of the runtime's SDK is available
// to the cross build. Every interface holds each slot up to the last one the shell
// calls, in vtable order; slots the shell never calls are kept as placeholders so
// that later slots stay where the runtime has them. tools/check_webview2_abi.py
// compares this file with the table (ctest: webview2_abi_slots).

#include "platform/win32/com_guid.h"
#include "platform/win32/windows_headers.h"

#include <objidl.h>

#include <cstdint>

namespace kole::platform::win32::wv2 {

// Declared for both runtimes' interfaces in com_guid.h.
using win32::guid;

// A slot the shell never calls. Its body only serves implementations of our own
// (the tests' stand-in runtime); the runtime's objects have their real method there.
#define KOLE_WV2_UNUSED(name) \
    virtual HRESULT STDMETHODCALLTYPE name() { return E_NOTIMPL; }

// The runtime writes one through the pointer given to an add_ call, so it must stay 8 bytes. The
// remove_ slots are placeholders here, so no token can be handed back through these declarations,
// and a handler stays attached as long as the object it was added to.
struct EventRegistrationToken {
    std::int64_t value;
};

// The fixed int type gives the enum the 4 bytes the runtime expects. NEXT and PREVIOUS stand for
// arriving by Tab and Shift+Tab, so focus lands on the first or the last element of the page;
// PROGRAMMATIC names no direction.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
    COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
    COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};

// One value, not a set of bits: ALL is 0, so contexts cannot be combined with |.
// get_ResourceContext can put other numbers in this type, which the fixed underlying type allows.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};

// Bits that may be combined, unlike the contexts above: DOCUMENT and SERVICE_WORKER together are
// 0x1 | 0x4 = 0x5. The result of | is a plain unsigned number, so it must be cast back to this
// type before it is passed on. The underlying type is unsigned because 0xffffffff does not fit in
// an int.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : unsigned {
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE = 0,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT = 0x1,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER = 0x2,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER = 0x4,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = 0xffffffff,
};

// The runtime may report kinds beyond these three, and the fixed int type can hold them, so a
// switch over this enum needs a default branch. UNRESPONSIVE differs from the other two in that
// the process still exists.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
};

// The SYSTEM pair corresponds to WM_SYSKEYDOWN and WM_SYSKEYUP, the messages for keys pressed with
// Alt held. A shortcut such as Alt+Left therefore arrives as SYSTEM_KEY_DOWN, and code that looks
// for KEY_DOWN alone misses it.
enum COREWEBVIEW2_KEY_EVENT_KIND : int {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};

// Filled by the runtime through a pointer, so the order and size of the fields are fixed: six of 4
// bytes, 24 in all. BOOL is a 4-byte integer; with bool in its place the struct would be too small
// for what is written. WasKeyDown tells an auto-repeat from a first press.
struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
    UINT32 RepeatCount;
    UINT32 ScanCode;
    BOOL IsExtendedKey;
    BOOL IsMenuKeyDown;
    BOOL WasKeyDown;
    BOOL IsKeyReleased;
};

// Kinds past NOTIFICATIONS may arrive as bare numbers, so a value not listed here needs a branch
// of its own rather than falling in with one of these.
enum COREWEBVIEW2_PERMISSION_KIND : int {
    COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
    COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
    COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
    COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
    COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
};

// DEFAULT leaves the decision to the runtime, which may ask the person; ALLOW and DENY settle it.
// As DEFAULT is 0, a zero-initialised value decides nothing.
enum COREWEBVIEW2_PERMISSION_STATE : int {
    COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
    COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
    COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};

enum COREWEBVIEW2_PDF_TOOLBAR_ITEMS : int {
    COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE = 0,
};

// Declared ahead because the signatures below name interfaces defined later, such as the
// environment in the first handler's Invoke. Only pointers to them are passed, so an incomplete
// type is enough there, but a call through one needs the full definition.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2EnvironmentOptions2;
struct ICoreWebView2EnvironmentOptions3;
struct ICoreWebView2EnvironmentOptions5;
struct ICoreWebView2EnvironmentOptions6;
struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2Controller2;
struct ICoreWebView2Controller3;
struct ICoreWebView2Controller4;
struct ICoreWebView2Settings;
struct ICoreWebView2Settings2;
struct ICoreWebView2Settings3;
struct ICoreWebView2Settings4;
struct ICoreWebView2Settings5;
struct ICoreWebView2Settings6;
struct ICoreWebView2Settings7;
struct ICoreWebView2Settings8;
struct ICoreWebView2Settings9;
struct ICoreWebView2;
struct ICoreWebView2_2;
struct ICoreWebView2_3;
struct ICoreWebView2_4;
struct ICoreWebView2_5;
struct ICoreWebView2_6;
struct ICoreWebView2_7;
struct ICoreWebView2_8;
struct ICoreWebView2_9;
struct ICoreWebView2_10;
struct ICoreWebView2_11;
struct ICoreWebView2_12;
struct ICoreWebView2_13;
struct ICoreWebView2_14;
struct ICoreWebView2_15;
struct ICoreWebView2_16;
struct ICoreWebView2_17;
struct ICoreWebView2_18;
struct ICoreWebView2_19;
struct ICoreWebView2_20;
struct ICoreWebView2_21;
struct ICoreWebView2_22;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2Deferral;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2HttpResponseHeaders;  // never called: only named by a declared slot

// Handlers the shell implements.

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Being static, iid takes no room in the object, which stays a bare vtable pointer as COM
    // requires. It is the number QueryInterface compares, so an implementation has to answer to it
    // as well as to IUnknown's.
    static constexpr GUID iid = guid("{4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d}");
    // Comes after the three IUnknown slots, 0 to 2, so it is slot 3, as in each handler below.
    // error_code must be read first: on failure there is no environment to use. The pointer is
    // borrowed for the call, and an implementation that keeps it must AddRef it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr GUID iid = guid("{6c4819f3-c9b7-4260-8127-c9f5bde7f68c}");
    // The handler has to take its own reference to the controller here: the runtime lends it only
    // for the call, and the web view is closed when the last reference to its controller goes.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr GUID iid = guid("{b99369f3-9b11-47b5-bc6f-8e7895fcea17}");
    // id names the registered script, the value RemoveScriptToExecuteOnDocumentCreated would take.
    // The call also marks the moment from which the script is in place; a navigation begun earlier
    // may run without it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR id) = 0;
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    static constexpr GUID iid = guid("{49511172-cc67-4bca-9923-137112f4c4cc}");
    // result_json is JSON text, not the bare value: a script that yields the string ok gives four
    // characters, quotes included, and one that yields undefined gives the word null. The text
    // must be copied if it is needed after the call.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR result_json) = 0;
};

struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{5c19e9e0-092f-486b-affa-ca8231913039}");
    // args is a plain IUnknown because this event carries no data. The page's window.close()
    // raises it, and the runtime closes nothing by itself: the host decides what happens to its
    // window.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
    static constexpr GUID iid = guid("{364471e7-f2be-4910-bdba-d72077d51c4b}");
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{d33a35bf-1c49-4f98-93ab-006e0533fe1c}");
    // Runs for failed navigations as well as for successful ones, so the call alone is no proof
    // that the page loaded.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr GUID iid = guid("{9adbe429-f36d-432b-9ddc-f8881fbd76e3}");
    // Runs again for a redirect, when get_IsRedirected gives TRUE, so one navigation can bring
    // several calls. The navigation waits for the return, and a cancellation has to be put in args
    // before it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{d4c185fe-c81c-4989-97af-2d3fa7ab5651}");
    // args holds the decision: if the handler neither supplies a window nor marks the request
    // handled, the runtime opens a window of its own after the return.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{57213f19-00e6-49fa-8e07-898ea01ecbd2}");
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{ab00b74c-15f1-4646-80e8-e76341d25d71}");
    // Called only for requests that match a filter added to the web view, so adding the handler
    // alone brings nothing. If no response is put in args, the request goes on to the network as
    // usual.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1}");
    // Once the browser process has exited, the objects made from it no longer work and calls on
    // sender fail, so the kind in args has to be read before sender is used.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{15e1c6a3-c72a-4df3-91d7-d097fbec6bfd}");
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    static constexpr GUID iid = guid("{b29c7e28-fa79-41a8-8e44-65811c76dcb2}");
    // The sender is the controller, not the web view as in the other event handlers, because this
    // event is added on the controller. Its vtable differs from the web view's, so the two
    // pointers cannot stand in for each other.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// An object of this interface is passed in when the environment is created, and the runtime reads
// it through the getters; the putters serve whoever fills it beforehand.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    static constexpr GUID iid = guid("{2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5}");
    // The caller frees the string with CoTaskMemFree, so an implementation must hand out a fresh
    // CoTaskMemAlloc copy each time, not a pointer to its own buffer. The same holds for the other
    // two LPWSTR getters here.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Derives from IUnknown, not from ICoreWebView2EnvironmentOptions, as do the numbered option
// interfaces after it. An options object inherits each one separately, and its QueryInterface has
// to return the base that matches the iid: with the wrong base, slot 3 would run
// get_AdditionalBrowserArguments instead of get_ExclusiveUserDataFolderAccess.
struct ICoreWebView2EnvironmentOptions2 : IUnknown {
    static constexpr GUID iid = guid("{ff85c98a-1ba7-4a6b-90c8-2b752c89e9e2}");
    virtual HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL enabled) = 0;
};

// Takes slots 3 and 4 again, since its vtable starts anew from IUnknown. TRUE means the host deals
// with crash dumps itself, and the runtime then does not send them.
struct ICoreWebView2EnvironmentOptions3 : IUnknown {
    static constexpr GUID iid = guid("{4a5c436e-a9e3-4a2e-89c3-910d3513f5cc}");
    virtual HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL enabled) = 0;
};

// The numbering goes from 3 to 5 without moving a slot, because these interfaces do not extend one
// another. In the derived chains below, leaving out a version would shift all that follow.
struct ICoreWebView2EnvironmentOptions5 : IUnknown {
    static constexpr GUID iid = guid("{0ae35d64-c47f-4464-814e-259c345d1501}");
    virtual HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL enabled) = 0;
};

struct ICoreWebView2EnvironmentOptions6 : IUnknown {
    static constexpr GUID iid = guid("{57d29cc3-c84f-42a0-b0e2-effbd5e179de}");
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL enabled) = 0;
};

// The environment and controller.

struct ICoreWebView2Environment : IUnknown {
    static constexpr GUID iid = guid("{b96d755e-0319-4e92-a296-23436f46a1fc}");
    // Returns before the controller exists: S_OK means only that the work has begun, and the
    // outcome arrives in the handler's Invoke through this thread's message loop. A thread that
    // blocks without pumping messages while it waits never gets it.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent_window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // headers is one string of raw header lines separated by line breaks, not a list. The response
    // has no effect until it is given to put_Response. The declaration may end at this slot, 4,
    // only because no interface here derives from this one.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason_phrase, LPCWSTR headers, ICoreWebView2WebResourceResponse** response) = 0;
};

struct ICoreWebView2Controller : IUnknown {
    static constexpr GUID iid = guid("{4d00c0d1-9434-4eb6-8078-8697a560334f}");
    // Slot 3. Counting on from here, MoveFocus is slot 12 and get_CoreWebView2 is slot 25, which
    // makes 26 slots with IUnknown's three.
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    // The rectangle is passed by value, in the client coordinates of the parent window. It does
    // not follow the parent's size, so the host has to put it again when the window is resized.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    // Five placeholders, slots 7 to 11. They take no parameters, so before one is called it must
    // be given its real signature at the same place in the order; called as it stands, it would
    // reach the runtime's method with its arguments missing.
    KOLE_WV2_UNUSED(get_ZoomFactor)
    KOLE_WV2_UNUSED(put_ZoomFactor)
    KOLE_WV2_UNUSED(add_ZoomFactorChanged)
    KOLE_WV2_UNUSED(remove_ZoomFactorChanged)
    KOLE_WV2_UNUSED(SetBoundsAndZoomFactor)
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    // Six more, slots 13 to 18. Without them add_AcceleratorKeyPressed would be called at slot 13,
    // where the runtime has add_MoveFocusRequested, and the key handler would be attached to the
    // wrong event.
    KOLE_WV2_UNUSED(add_MoveFocusRequested)
    KOLE_WV2_UNUSED(remove_MoveFocusRequested)
    KOLE_WV2_UNUSED(add_GotFocus)
    KOLE_WV2_UNUSED(remove_GotFocus)
    KOLE_WV2_UNUSED(add_LostFocus)
    KOLE_WV2_UNUSED(remove_LostFocus)
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;
    KOLE_WV2_UNUSED(remove_AcceleratorKeyPressed)
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent_window) = 0;
    // Meant for a move of the parent window that leaves the bounds as they are: the runtime places
    // its popups by the window's position on the screen and has to be told that it changed.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // After this, calls on the web view fail, so pointers to it that the host still holds are good
    // for nothing but Release.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Hands out a counted reference, which the caller releases. It is the base interface; the
    // later versions come from QueryInterface on that pointer.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** core_webview) = 0;
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    // Each derived interface has to declare its own iid. Left out, the name would still compile
    // and mean the base's, and a query would succeed with a pointer whose vtable may end at slot
    // 25.
    static constexpr GUID iid = guid("{c979903e-d4ca-4228-92eb-47ee3fa96eab}");
    KOLE_WV2_UNUSED(get_DefaultBackgroundColor)
    KOLE_WV2_UNUSED(put_DefaultBackgroundColor)
};

struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    static constexpr GUID iid = guid("{f9614724-5d2b-41dc-aef7-73d62b51543b}");
    KOLE_WV2_UNUSED(get_RasterizationScale)
    KOLE_WV2_UNUSED(put_RasterizationScale)
    KOLE_WV2_UNUSED(get_ShouldDetectMonitorScaleChanges)
    KOLE_WV2_UNUSED(put_ShouldDetectMonitorScaleChanges)
    KOLE_WV2_UNUSED(add_RasterizationScaleChanged)
    KOLE_WV2_UNUSED(remove_RasterizationScaleChanged)
    KOLE_WV2_UNUSED(get_BoundsMode)
    KOLE_WV2_UNUSED(put_BoundsMode)
};

struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
    static constexpr GUID iid = guid("{97d418d5-a426-4e49-a151-e1a10f327d9e}");
    // Slot 36. None of the slots of the two versions in between is called, but they have to be
    // declared in full to get here: 26 + 2 + 8 = 36.
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) = 0;
};

// The settings.

struct ICoreWebView2Settings : IUnknown {
    static constexpr GUID iid = guid("{e562e4f0-d7fa-43ac-8d71-c05150499f00}");
    // The nine settings here are getter and putter pairs in slots 3 to 20. A change to scripting
    // or web messages reaches a page only at the next navigation, so values the first page depends
    // on have to be put before Navigate.
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* enabled) = 0;
    // With FALSE, the page's alert, confirm and prompt show nothing. The event that would let the
    // host show its own dialogs, add_ScriptDialogOpening, is a placeholder below.
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};

// Continues the vtable above at slot 21, so the earlier settings stay callable through this
// pointer. A runtime too old for it answers QueryInterface with E_NOINTERFACE, so each later
// version has to be asked for and checked before use.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    static constexpr GUID iid = guid("{ee9a0f68-f46c-4e32-ac23-ef8cac224d2a}");
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* user_agent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR user_agent) = 0;
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    static constexpr GUID iid = guid("{fdb5ab74-af33-4854-84f0-0a631deb5eba}");
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* enabled) = 0;
    // FALSE turns off the browser's own shortcuts, such as Ctrl+F and F5, but not editing keys
    // like Ctrl+C. The keys are still reported to the AcceleratorKeyPressed handler.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
    static constexpr GUID iid = guid("{cb56846c-4168-4d53-b04f-03b6d6796ff2}");
    // Two independent settings share this version, in slots 25 to 28: one covers passwords, the
    // other the remaining form data, so turning one off leaves the other as it was.
    virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    static constexpr GUID iid = guid("{183e7052-1d03-43a0-ab99-98e043b66b39}");
    virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* enabled) = 0;
    // Separate from IsZoomControlEnabled, which covers Ctrl with the wheel or with + and -. Both
    // must be FALSE to keep a person from zooming by either way.
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    static constexpr GUID iid = guid("{11cb3acd-9bc8-43b8-83bf-f40753714f87}");
    virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* enabled) = 0;
    // Covers the touch swipe that goes back or forward, not other ways there such as Alt+Left.
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
    static constexpr GUID iid = guid("{488dc902-35ef-42d2-bc7d-94b65c4bc49c}");
    virtual HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* items) = 0;
    // Takes the whole set at once: a put replaces the earlier value instead of adding to it. NONE,
    // the one value declared, therefore shows the hidden items again.
    virtual HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS items) = 0;
};

struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
    static constexpr GUID iid = guid("{9e6b0e8f-86ad-4e81-8147-a9b5edb68650}");
    virtual HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* enabled) = 0;
    // One web view with TRUE keeps the check on for the others that share its user data folder, so
    // FALSE has its effect only when all of them have put it.
    virtual HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL enabled) = 0;
};

struct ICoreWebView2Settings9 : ICoreWebView2Settings8 {
    static constexpr GUID iid = guid("{0528a73b-e92d-49f4-927a-e547dddaa37d}");
    virtual HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* enabled) = 0;
    // Slot 38, the end of the settings chain: 21 slots in the base and 18 in the versions after
    // it, numbered from 0. With TRUE, areas the page marks as app-region: drag act like a title
    // bar.
    virtual HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL enabled) = 0;
};

// The core web view.

struct ICoreWebView2 : IUnknown {
    static constexpr GUID iid = guid("{76eceacb-0462-4d94-ac83-423a6793775e}");
    // Slot 3 of a vtable that runs to slot 60 in this interface. The later versions build on that
    // count, so a line added or dropped here shifts ICoreWebView2_2 to ICoreWebView2_22 as well.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    // The string is allocated for the caller, who frees it with CoTaskMemFree. That is the rule
    // for the LPWSTR results of the runtime's other objects too.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // Starts the navigation and returns; S_OK does not mean that the page has loaded. The outcome
    // comes through the navigation events, so their handlers have to be added before this call to
    // hear of it.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    KOLE_WV2_UNUSED(NavigateToString)
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    KOLE_WV2_UNUSED(remove_NavigationStarting)
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) = 0;
    KOLE_WV2_UNUSED(remove_ContentLoading)
    KOLE_WV2_UNUSED(add_SourceChanged)
    KOLE_WV2_UNUSED(remove_SourceChanged)
    KOLE_WV2_UNUSED(add_HistoryChanged)
    KOLE_WV2_UNUSED(remove_HistoryChanged)
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
    // Slots 16 to 22. The frame events among them are separate from the two navigation events
    // above, which concern the top-level document, so navigations inside an iframe do not reach
    // those handlers.
    KOLE_WV2_UNUSED(remove_NavigationCompleted)
    KOLE_WV2_UNUSED(add_FrameNavigationStarting)
    KOLE_WV2_UNUSED(remove_FrameNavigationStarting)
    KOLE_WV2_UNUSED(add_FrameNavigationCompleted)
    KOLE_WV2_UNUSED(remove_FrameNavigationCompleted)
    KOLE_WV2_UNUSED(add_ScriptDialogOpening)
    KOLE_WV2_UNUSED(remove_ScriptDialogOpening)
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    KOLE_WV2_UNUSED(remove_PermissionRequested)
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
    KOLE_WV2_UNUSED(remove_ProcessFailed)
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR java_script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    // Slot 28. As it is not called, a script once added runs in each new document, those of frames
    // included, for as long as the web view exists.
    KOLE_WV2_UNUSED(RemoveScriptToExecuteOnDocumentCreated)
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR java_script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    KOLE_WV2_UNUSED(CapturePreview)
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    // Slots 32 and 33, the runtime's messages from host to page. With both left as placeholders,
    // ExecuteScript is the declared call that carries data into a page already loaded.
    KOLE_WV2_UNUSED(PostWebMessageAsJson)
    KOLE_WV2_UNUSED(PostWebMessageAsString)
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
    // Nine placeholders, slots 35 to 43, which put add_NewWindowRequested at 44.
    KOLE_WV2_UNUSED(remove_WebMessageReceived)
    KOLE_WV2_UNUSED(CallDevToolsProtocolMethod)
    KOLE_WV2_UNUSED(get_BrowserProcessId)
    KOLE_WV2_UNUSED(get_CanGoBack)
    KOLE_WV2_UNUSED(get_CanGoForward)
    KOLE_WV2_UNUSED(GoBack)
    KOLE_WV2_UNUSED(GoForward)
    KOLE_WV2_UNUSED(GetDevToolsProtocolEventReceiver)
    KOLE_WV2_UNUSED(Stop)
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    // Ten placeholders, slots 45 to 54, which put add_WebResourceRequested at 55.
    KOLE_WV2_UNUSED(remove_NewWindowRequested)
    KOLE_WV2_UNUSED(add_DocumentTitleChanged)
    KOLE_WV2_UNUSED(remove_DocumentTitleChanged)
    KOLE_WV2_UNUSED(get_DocumentTitle)
    KOLE_WV2_UNUSED(AddHostObjectToScript)
    KOLE_WV2_UNUSED(RemoveHostObjectFromScript)
    KOLE_WV2_UNUSED(OpenDevToolsWindow)
    KOLE_WV2_UNUSED(add_ContainsFullScreenElementChanged)
    KOLE_WV2_UNUSED(remove_ContainsFullScreenElementChanged)
    KOLE_WV2_UNUSED(get_ContainsFullScreenElement)
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    // Slot 56. The calls on either side of it belong together: the handler at 55 hears nothing
    // without a filter from 57, and a filter without a handler changes nothing.
    KOLE_WV2_UNUSED(remove_WebResourceRequested)
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context) = 0;
    KOLE_WV2_UNUSED(RemoveWebResourceRequestedFilter)
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    // Kept although it is the last slot and not called, because ICoreWebView2_2 goes on at slot 61
    // right after it. Without it, each later version would sit one slot too low.
    KOLE_WV2_UNUSED(remove_WindowCloseRequested)
};

// From here to ICoreWebView2_21 no slot is called: these twenty interfaces put the one method of
// ICoreWebView2_22 in its place. Together they hold 62 slots, 61 to 122, and dropping, adding or
// swapping a line among them changes what a later call reaches.
struct ICoreWebView2_2 : ICoreWebView2 {
    static constexpr GUID iid = guid("{9e8f0cf8-e670-4b5e-b2bc-73e061e3184c}");
    KOLE_WV2_UNUSED(add_WebResourceResponseReceived)
    KOLE_WV2_UNUSED(remove_WebResourceResponseReceived)
    KOLE_WV2_UNUSED(NavigateWithWebResourceRequest)
    KOLE_WV2_UNUSED(add_DOMContentLoaded)
    KOLE_WV2_UNUSED(remove_DOMContentLoaded)
    KOLE_WV2_UNUSED(get_CookieManager)
    KOLE_WV2_UNUSED(get_Environment)
};

struct ICoreWebView2_3 : ICoreWebView2_2 {
    static constexpr GUID iid = guid("{a0d6df20-3b92-416d-aa0c-437a9c727857}");
    KOLE_WV2_UNUSED(TrySuspend)
    KOLE_WV2_UNUSED(Resume)
    KOLE_WV2_UNUSED(get_IsSuspended)
    KOLE_WV2_UNUSED(SetVirtualHostNameToFolderMapping)
    KOLE_WV2_UNUSED(ClearVirtualHostNameToFolderMapping)
};

struct ICoreWebView2_4 : ICoreWebView2_3 {
    static constexpr GUID iid = guid("{20d02d59-6df2-42dc-bd06-f98a694b1302}");
    KOLE_WV2_UNUSED(add_FrameCreated)
    KOLE_WV2_UNUSED(remove_FrameCreated)
    KOLE_WV2_UNUSED(add_DownloadStarting)
    KOLE_WV2_UNUSED(remove_DownloadStarting)
};

// Starts at slot 77: 61 in the base, then 7, 5 and 4 in the versions before this one.
struct ICoreWebView2_5 : ICoreWebView2_4 {
    static constexpr GUID iid = guid("{bedb11b8-d63c-11eb-b8bc-0242ac130003}");
    KOLE_WV2_UNUSED(add_ClientCertificateRequested)
    KOLE_WV2_UNUSED(remove_ClientCertificateRequested)
};

struct ICoreWebView2_6 : ICoreWebView2_5 {
    static constexpr GUID iid = guid("{499aadac-d92c-4589-8a75-111bfc167795}");
    KOLE_WV2_UNUSED(OpenTaskManagerWindow)
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
    static constexpr GUID iid = guid("{79c24d83-09a3-45ae-9418-487f32a58740}");
    KOLE_WV2_UNUSED(PrintToPdf)
};

struct ICoreWebView2_8 : ICoreWebView2_7 {
    static constexpr GUID iid = guid("{e9632730-6e1e-43ab-b7b8-7b2c9e62e094}");
    KOLE_WV2_UNUSED(add_IsMutedChanged)
    KOLE_WV2_UNUSED(remove_IsMutedChanged)
    KOLE_WV2_UNUSED(get_IsMuted)
    KOLE_WV2_UNUSED(put_IsMuted)
    KOLE_WV2_UNUSED(add_IsDocumentPlayingAudioChanged)
    KOLE_WV2_UNUSED(remove_IsDocumentPlayingAudioChanged)
    KOLE_WV2_UNUSED(get_IsDocumentPlayingAudio)
};

// The longest step between two versions, nine slots, 88 to 96.
struct ICoreWebView2_9 : ICoreWebView2_8 {
    static constexpr GUID iid = guid("{4d7b2eab-9fdc-468d-b998-a9260b5ed651}");
    KOLE_WV2_UNUSED(add_IsDefaultDownloadDialogOpenChanged)
    KOLE_WV2_UNUSED(remove_IsDefaultDownloadDialogOpenChanged)
    KOLE_WV2_UNUSED(get_IsDefaultDownloadDialogOpen)
    KOLE_WV2_UNUSED(OpenDefaultDownloadDialog)
    KOLE_WV2_UNUSED(CloseDefaultDownloadDialog)
    KOLE_WV2_UNUSED(get_DefaultDownloadDialogCornerAlignment)
    KOLE_WV2_UNUSED(put_DefaultDownloadDialogCornerAlignment)
    KOLE_WV2_UNUSED(get_DefaultDownloadDialogMargin)
    KOLE_WV2_UNUSED(put_DefaultDownloadDialogMargin)
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
    static constexpr GUID iid = guid("{b1690564-6f5a-4983-8e48-31d1143fecdb}");
    KOLE_WV2_UNUSED(add_BasicAuthenticationRequested)
    KOLE_WV2_UNUSED(remove_BasicAuthenticationRequested)
};

// Starts at slot 99. CallDevToolsProtocolMethodForSession stands beside CallDevToolsProtocolMethod
// at slot 36 and does not replace it: a later version of an interface only adds slots.
struct ICoreWebView2_11 : ICoreWebView2_10 {
    static constexpr GUID iid = guid("{0be78e56-c193-4051-b943-23b460c08bdb}");
    KOLE_WV2_UNUSED(CallDevToolsProtocolMethodForSession)
    KOLE_WV2_UNUSED(add_ContextMenuRequested)
    KOLE_WV2_UNUSED(remove_ContextMenuRequested)
};

struct ICoreWebView2_12 : ICoreWebView2_11 {
    static constexpr GUID iid = guid("{35d69927-bcfa-4566-9349-6b3e0d154cac}");
    KOLE_WV2_UNUSED(add_StatusBarTextChanged)
    KOLE_WV2_UNUSED(remove_StatusBarTextChanged)
    KOLE_WV2_UNUSED(get_StatusBarText)
};

struct ICoreWebView2_13 : ICoreWebView2_12 {
    static constexpr GUID iid = guid("{f75f09a8-667e-4983-88d6-c8773f315e84}");
    KOLE_WV2_UNUSED(get_Profile)
};

struct ICoreWebView2_14 : ICoreWebView2_13 {
    static constexpr GUID iid = guid("{6daa4f10-4a90-4753-8898-77c5df534165}");
    KOLE_WV2_UNUSED(add_ServerCertificateErrorDetected)
    KOLE_WV2_UNUSED(remove_ServerCertificateErrorDetected)
    KOLE_WV2_UNUSED(ClearServerCertificateErrorActions)
};

// Slots 109 to 112, a useful checkpoint when counting: 61 in the base and 48 in the versions
// before this one.
struct ICoreWebView2_15 : ICoreWebView2_14 {
    static constexpr GUID iid = guid("{517b2d1d-7dae-4a66-a4f4-10352ffb9518}");
    KOLE_WV2_UNUSED(add_FaviconChanged)
    KOLE_WV2_UNUSED(remove_FaviconChanged)
    KOLE_WV2_UNUSED(get_FaviconUri)
    KOLE_WV2_UNUSED(GetFavicon)
};

struct ICoreWebView2_16 : ICoreWebView2_15 {
    static constexpr GUID iid = guid("{0eb34dc9-9f91-41e1-8639-95cd5943906b}");
    KOLE_WV2_UNUSED(Print)
    KOLE_WV2_UNUSED(ShowPrintUI)
    KOLE_WV2_UNUSED(PrintToPdfStream)
};

struct ICoreWebView2_17 : ICoreWebView2_16 {
    static constexpr GUID iid = guid("{702e75d4-fd44-434d-9d70-1a68a6b1192a}");
    KOLE_WV2_UNUSED(PostSharedBufferToScript)
};

// Slots 117 and 118; ICoreWebView2_17 before it has the single slot 116.
struct ICoreWebView2_18 : ICoreWebView2_17 {
    static constexpr GUID iid = guid("{7a626017-28be-49b2-b865-3ba2b3522d90}");
    KOLE_WV2_UNUSED(add_LaunchingExternalUriScheme)
    KOLE_WV2_UNUSED(remove_LaunchingExternalUriScheme)
};

struct ICoreWebView2_19 : ICoreWebView2_18 {
    static constexpr GUID iid = guid("{6921f954-79b0-437f-a997-c85811897c68}");
    KOLE_WV2_UNUSED(get_MemoryUsageTargetLevel)
    KOLE_WV2_UNUSED(put_MemoryUsageTargetLevel)
};

struct ICoreWebView2_20 : ICoreWebView2_19 {
    static constexpr GUID iid = guid("{b4bc1926-7305-11ee-b962-0242ac120002}");
    KOLE_WV2_UNUSED(get_FrameId)
};

// Slot 122, the last placeholder before the called method. ExecuteScript at slot 29 remains the
// call for running script.
struct ICoreWebView2_21 : ICoreWebView2_20 {
    static constexpr GUID iid = guid("{c4980dea-587b-43b9-8143-3ef3bf552d95}");
    KOLE_WV2_UNUSED(ExecuteScriptWithResult)
};

struct ICoreWebView2_22 : ICoreWebView2_21 {
    static constexpr GUID iid = guid("{db75dfc7-a857-4632-a398-6969dde26c0a}");
    // Slot 123: 61 in the base plus 62 placeholders. It adds what AddWebResourceRequestedFilter at
    // slot 57 lacks, a choice of requests made by shared and service workers. Where QueryInterface
    // refuses this version, the older call is the one left to use.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS request_source_kinds) = 0;
};

// Event arguments and what they carry.

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{453e667f-12c7-49d4-be6d-ddbe7956f57a}");
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    // Takes a response made by CreateWebResourceResponse. It has to be put before the handler
    // returns, or before Complete when a deferral was taken; after that the request has already
    // gone on.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    // Lets the handler return now and answer later. The arguments object then has to be kept with
    // a reference of the handler's own, since the runtime lends it only for the call.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr GUID iid = guid("{97055cd4-512c-4264-8b5f-e3f446cea6a5}");
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
    // The body of the request, as in a POST. A GET has none, so the stream pointer has to be
    // checked apart from the result code.
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

struct ICoreWebView2HttpRequestHeaders : IUnknown {
    static constexpr GUID iid = guid("{e86cac0e-5523-465c-b536-8fb9fc8c8c60}");
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
    // Serves names that can occur more than once, where GetHeader has a single string to return.
    virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
    virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
};

struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
    static constexpr GUID iid = guid("{0702fc30-f43b-47bb-ab52-a42cb552ad9f}");
    // Gives two strings, and the caller frees both. It may be called only while the iterator
    // stands on a header, so a loop asks get_HasCurrentHeader before its first read and then goes
    // by has_next from MoveNext; an empty collection ends the loop before anything is read.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) = 0;
};

struct ICoreWebView2Deferral : IUnknown {
    static constexpr GUID iid = guid("{c10e7f7b-b585-46f0-a623-8befbf3e4ee0}");
    // Owed once for each deferral taken, on failure paths too: until it is called the request
    // stays pending and the page waits for it.
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct ICoreWebView2WebResourceResponse : IUnknown {
    static constexpr GUID iid = guid("{aafcc94f-fa27-48fd-97df-830ef75aaec9}");
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    // The result type is declared but not defined, so nothing can be called on it. The slot is
    // here to keep get_StatusCode at 6.
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* status_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int status_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason_phrase) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason_phrase) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{0f99a40c-e962-4207-9e92-e3d542eff849}");
    // The URI of the document that posted the message. ICoreWebView2::get_Source gives the
    // top-level document at the time of asking, which may be another page by then, so a check of
    // the sender belongs on this value.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* message_json) = 0;
    // Fails when the page posted something other than a string. get_WebMessageAsJson takes those
    // as well, and gives a string in its quoted form.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{34acb11c-fc37-4418-9132-f9c21d1eafb9}");
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Expects a web view that has not been navigated yet; it becomes the window the page asked
    // for, and the runtime loads the URI into it.
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) = 0;
    // TRUE without a window from put_NewWindow stops the popup altogether, which leaves the host
    // free to open the URI elsewhere or to ignore it.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
};

struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{973ae2ef-ff18-4894-8fb2-3c758f046810}");
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) = 0;
    // Read by the runtime when the handler returns. No deferral is declared for this interface, so
    // the answer has to be known during the call.
    virtual HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    static constexpr GUID iid = guid("{5b495469-e119-438a-9b18-7604f25f2e49}");
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    // TRUE stops the navigation before the page changes; the document already shown stays.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{8155a9a4-1474-4a86-8cae-151b0fa6b8ca}");
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{9f760f8a-fb79-42be-9990-7b56900fa9c7}");
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) = 0;
    // Packed like the lParam of WM_KEYDOWN, of which get_PhysicalKeyStatus gives the parts:
    // 0x00210001 holds a repeat count of 1 in its low 16 bits and scan code 0x21 in the next 8.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // TRUE keeps the key from the page and from the browser's own shortcuts. Input waits for the
    // handler to return, so this has to be put during the call and longer work left for
    // afterwards.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
    // The vtable known here ends with IUnknown's three slots, so reference counting and
    // QueryInterface are all that can be done with such a pointer.
    static constexpr GUID iid = guid("{0c8a1275-9b6b-4901-87ad-70df25bafa6e}");
    // Nothing of it is called.
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    static constexpr GUID iid = guid("{30d68b7d-20d9-4752-a9ca-ec8448fbb5c1}");
    // Nothing of it is called.
};

// CreateCoreWebView2EnvironmentWithOptions, the loader library's environment entry point.
using CreateEnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_executable_folder,
                                                                 PCWSTR user_data_folder,
                                                                 ICoreWebView2EnvironmentOptions* options,
                                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

#undef KOLE_WV2_UNUSED

}  // namespace kole::platform::win32::wv2
