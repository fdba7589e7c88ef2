#pragma once

// The Windows Runtime interfaces that toast delivery calls, declared slot by slot:
// mingw-w64 ships no header for the Windows.UI.Notifications and Windows.Data.Xml.Dom
// namespaces, and the Windows SDK's own headers do not compile with it. Each interface
// holds every slot up to the last one called, in vtable order, after IInspectable's
// six; slots that are never called are placeholders. The Windows build compares every
// IID and slot here with the SDK's headers and stops on a difference
// (tools/check_winrt_toast_abi.py).
//
// The toast's event handlers derive from IUnknown alone; each is named after its event.

#include "platform/win32/com_guid.h"
#include "platform/win32/windows_headers.h"

#include <eventtoken.h>
#include <hstring.h>
#include <inspectable.h>

namespace kole::platform::win32::winrt {

// A slot that is never called. Its body only serves the tests' fake objects; the
// runtime's objects have their real method there.
#define KOLE_WINRT_UNUSED(name) \
    virtual HRESULT STDMETHODCALLTYPE name() { return E_NOTIMPL; }

inline constexpr wchar_t xml_document_class[] = L"Windows.Data.Xml.Dom.XmlDocument";
inline constexpr wchar_t toast_notification_class[] = L"Windows.UI.Notifications.ToastNotification";
inline constexpr wchar_t toast_notification_manager_class[] = L"Windows.UI.Notifications.ToastNotificationManager";

struct IXmlDocument : IInspectable {
    static constexpr GUID iid = guid("{f7f3a506-1e87-42d6-bcfb-b8c809fa5494}");
};

struct IXmlDocumentIO : IInspectable {
    static constexpr GUID iid = guid("{6cd0e74e-ee65-4489-9ebf-ca43e87ba637}");
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};

struct IToastNotification;

// Why a toast left the screen. Only a toast that timed out is still in the
// notification centre.
enum class ToastDismissalReason : INT32 {
    user_canceled = 0,
    application_hidden = 1,
    timed_out = 2,
};

struct IToastDismissedEventArgs : IInspectable {
    static constexpr GUID iid = guid("{3f89d935-d9cb-4538-a0f0-ffe7659938f8}");
    virtual HRESULT STDMETHODCALLTYPE get_Reason(ToastDismissalReason* reason) = 0;
};

// The Activated and Failed arguments are never read: those handlers take them as
// IInspectable.
struct ActivatedHandler : IUnknown {
    static constexpr GUID iid = guid("{ab54de2d-97d9-5528-b6ad-105afe156530}");
    virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IInspectable* arguments) = 0;
};

struct DismissedHandler : IUnknown {
    static constexpr GUID iid = guid("{61c2402f-0ed0-5a18-ab69-59f4aa99a368}");
    virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IToastDismissedEventArgs* arguments) = 0;
};

struct FailedHandler : IUnknown {
    static constexpr GUID iid = guid("{95e3e803-c969-5e3a-9753-ea2ad22a9a33}");
    virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IInspectable* arguments) = 0;
};

struct IToastNotification : IInspectable {
    static constexpr GUID iid = guid("{997e2675-059e-4e60-8b06-1760917c8b80}");
    KOLE_WINRT_UNUSED(get_Content)
    KOLE_WINRT_UNUSED(put_ExpirationTime)
    KOLE_WINRT_UNUSED(get_ExpirationTime)
    virtual HRESULT STDMETHODCALLTYPE add_Dismissed(DismissedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Activated(ActivatedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Failed(FailedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) = 0;
};

// Tag and Group: Windows takes at most 64 characters of each.
struct IToastNotification2 : IInspectable {
    static constexpr GUID iid = guid("{9dfb9fd1-143a-490e-90bf-b9fba7132de7}");
    virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING tag) = 0;
    KOLE_WINRT_UNUSED(get_Tag)
    virtual HRESULT STDMETHODCALLTYPE put_Group(HSTRING group) = 0;
};

struct IToastNotificationFactory : IInspectable {
    static constexpr GUID iid = guid("{04124b20-82c6-4229-b109-fd9ed4662b53}");
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                              IToastNotification** notification) = 0;
};

struct IToastNotifier : IInspectable {
    static constexpr GUID iid = guid("{75927b93-03f3-41ec-91d3-6e5bac1b38e7}");
    virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) = 0;
    virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* notification) = 0;
};

// The notification centre's list of the program's toasts.
struct IToastNotificationHistory : IInspectable {
    static constexpr GUID iid = guid("{5caddc63-01d3-4c97-986f-0533483fee14}");
    KOLE_WINRT_UNUSED(RemoveGroup)
    KOLE_WINRT_UNUSED(RemoveGroupWithId)
    virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING application_id) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
    static constexpr GUID iid = guid("{50ac103f-d235-4598-bbef-98fe4d1a3ad4}");
    KOLE_WINRT_UNUSED(CreateToastNotifier)
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, IToastNotifier** notifier) = 0;
};

// Queried from the manager's factory.
struct IToastNotificationManagerStatics2 : IInspectable {
    static constexpr GUID iid = guid("{7ab93c52-0e48-4750-ba9d-1a4113981847}");
    virtual HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory** history) = 0;
};

// A classic COM interface (not a runtime one): what Windows calls on the program's
// activator when a toast is clicked, also from the notification centre.
struct NOTIFICATION_USER_INPUT_DATA {
    LPCWSTR Key;
    LPCWSTR Value;
};

struct INotificationActivationCallback : IUnknown {
    static constexpr GUID iid = guid("{53E31837-6600-4A81-9395-75CFFE746F94}");
    virtual HRESULT STDMETHODCALLTYPE Activate(LPCWSTR app_user_model_id, LPCWSTR invoked_arguments,
                                               const NOTIFICATION_USER_INPUT_DATA* data, ULONG count) = 0;
};

}  // namespace kole::platform::win32::winrt
