#pragma once

// The Windows Runtime interfaces that toast delivery calls, declared slot by slot
// from winrt_toast_vtables.tsv beside this file: mingw-w64 ships no header for the
// Windows.UI.Notifications and Windows.Data.Xml.Dom namespaces. Each interface holds
// every slot up to the last one called, in vtable order, after IInspectable's six;
// slots that are never called are placeholders. tools/check_webview2_abi.py compares
// this file with the table (ctest: winrt_toast_abi_slots).
//
// No Activated, Dismissed or Failed handlers are ever attached: nothing in the shell
// would read what they report.

#include "platform/win32/com_guid.h"
#include "platform/win32/windows_headers.h"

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

struct IToastNotification : IInspectable {
    static constexpr GUID iid = guid("{997e2675-059e-4e60-8b06-1760917c8b80}");
};

struct IToastNotificationFactory : IInspectable {
    static constexpr GUID iid = guid("{04124b20-82c6-4229-b109-fd9ed4662b53}");
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                              IToastNotification** notification) = 0;
};

struct IToastNotifier : IInspectable {
    static constexpr GUID iid = guid("{75927b93-03f3-41ec-91d3-6e5bac1b38e7}");
    virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
    static constexpr GUID iid = guid("{50ac103f-d235-4598-bbef-98fe4d1a3ad4}");
    KOLE_WINRT_UNUSED(CreateToastNotifier)
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, IToastNotifier** notifier) = 0;
};

}  // namespace kole::platform::win32::winrt
