#pragma once

// Fake Windows Runtime classes for toast delivery: the activation factories of the
// XML document, the toast and the toast manager, and the objects they make. Each
// records the calls the backend makes; the toast can fire its handlers from any
// thread, a dismissal with the reason the test picks. The record the fake activation
// call serves (`current_record`) is set by the test that uses it.

#include "platform/win32/activation_factory.h"
#include "platform/win32/com_object.h"
#include "platform/win32/winrt_toast_abi.h"

#include <activation.h>
#include <winstring.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kole::platform::win32::fake {

inline std::atomic<int> live_objects {0};

inline std::wstring text_of(HSTRING string)
{
    return string ? WindowsGetStringRawBuffer(string, nullptr) : L"";
}

// ComObject with IInspectable's own three methods, counted while alive.
template<typename... Interfaces>
class Inspectable : public ComObject<Interfaces...> {
public:
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }

protected:
    Inspectable() { ++live_objects; }
    ~Inspectable() override { --live_objects; }
};

struct ActivationFactory : IActivationFactory {
    static constexpr GUID iid = guid("{00000035-0000-0000-c000-000000000046}");
};

struct ToastRecord;
inline ToastRecord* current_record = nullptr;
void record_document(ToastRecord& record, std::wstring document);
class Toast;
void leave_popup(ToastRecord& record, Toast* toast, std::optional<winrt::ToastDismissalReason> reason);

class XmlDocument final : public Inspectable<winrt::IXmlDocument, winrt::IXmlDocumentIO> {
public:
    HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) override
    {
        if (current_record)
            record_document(*current_record, text_of(xml));
        return S_OK;
    }
};

class DismissedEventArgs final : public Inspectable<winrt::IToastDismissedEventArgs> {
public:
    explicit DismissedEventArgs(winrt::ToastDismissalReason reason) : m_reason(reason) {}
    HRESULT STDMETHODCALLTYPE get_Reason(winrt::ToastDismissalReason* reason) override
    {
        *reason = m_reason;
        return S_OK;
    }

private:
    const winrt::ToastDismissalReason m_reason;
};

class XmlDocumentFactory final : public Inspectable<ActivationFactory> {
public:
    HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override
    {
        *instance = static_cast<winrt::IXmlDocument*>(make_com_object<XmlDocument>());
        return S_OK;
    }
};

class Toast final : public Inspectable<winrt::IToastNotification, winrt::IToastNotification2> {
public:
    enum Event { activated, dismissed, failed };

    // `refuse_failed`: what add_Failed answers instead of attaching; `tag_limit`: the
    // longest Tag and Group the played build of Windows takes.
    explicit Toast(ToastRecord* record = nullptr, HRESULT refuse_failed = S_OK, std::size_t tag_limit = 64)
        : m_record(record)
        , m_refuse_failed(refuse_failed)
        , m_tag_limit(tag_limit)
    {
    }

    HRESULT STDMETHODCALLTYPE add_Dismissed(winrt::DismissedHandler* handler, EventRegistrationToken* token) override
    {
        return add(dismissed, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) override
    {
        return remove(dismissed, token);
    }
    HRESULT STDMETHODCALLTYPE add_Activated(winrt::ActivatedHandler* handler, EventRegistrationToken* token) override
    {
        return add(activated, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) override
    {
        return remove(activated, token);
    }
    HRESULT STDMETHODCALLTYPE add_Failed(winrt::FailedHandler* handler, EventRegistrationToken* token) override
    {
        if (FAILED(m_refuse_failed))
            return m_refuse_failed;
        return add(failed, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) override { return remove(failed, token); }

    // "ToastNotification.Tag Property" and "ToastNotification.Group Property": at most
    // 16 characters before build 15063, 64 from it; an empty tag is refused.
    HRESULT STDMETHODCALLTYPE put_Tag(HSTRING tag) override
    {
        std::lock_guard lock(m_mutex);
        if (WindowsGetStringLen(tag) == 0 || WindowsGetStringLen(tag) > m_tag_limit)
            return E_INVALIDARG;
        m_tag = text_of(tag);
        m_tag_set = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Group(HSTRING group) override
    {
        std::lock_guard lock(m_mutex);
        if (WindowsGetStringLen(group) > m_tag_limit)
            return E_INVALIDARG;
        m_group = text_of(group);
        return S_OK;
    }

    // The handler attached for `event`, with a reference of the caller's; null if none.
    ComPtr<IUnknown> handler(Event event)
    {
        std::lock_guard lock(m_mutex);
        return m_handlers[event];
    }

    // Calls the handler as the runtime does: through its Invoke slot, holding a
    // reference. A dismissal carries `reason`, or no arguments at all when it is empty.
    HRESULT fire(Event event,
                 std::optional<winrt::ToastDismissalReason> reason = winrt::ToastDismissalReason::user_canceled)
    {
        auto target = handler(event);
        if (!target)
            return E_FAIL;
        switch (event) {
        case activated:
            return static_cast<winrt::ActivatedHandler*>(target.get())->Invoke(this, nullptr);
        case dismissed: {
            if (m_record)
                leave_popup(*m_record, this, reason);
            auto arguments = reason ? ComPtr<winrt::IToastDismissedEventArgs>::adopt(
                                          make_com_object<DismissedEventArgs>(*reason))
                                    : nullptr;
            return static_cast<winrt::DismissedHandler*>(target.get())->Invoke(this, arguments.get());
        }
        case failed:
            return static_cast<winrt::FailedHandler*>(target.get())->Invoke(this, nullptr);
        }
        return E_FAIL;
    }

    int attached() const
    {
        std::lock_guard lock(m_mutex);
        int count = 0;
        for (const auto& handler : m_handlers)
            count += handler ? 1 : 0;
        return count;
    }
    std::wstring tag() const { std::lock_guard lock(m_mutex); return m_tag; }
    std::wstring group() const { std::lock_guard lock(m_mutex); return m_group; }
    bool tag_set() const { std::lock_guard lock(m_mutex); return m_tag_set; }

private:
    HRESULT add(Event event, IUnknown* handler, EventRegistrationToken* token)
    {
        std::lock_guard lock(m_mutex);
        m_handlers[event] = ComPtr<IUnknown>::retain(handler);
        token->value = 100 + event;
        return S_OK;
    }
    HRESULT remove(Event event, EventRegistrationToken token)
    {
        std::lock_guard lock(m_mutex);
        if (token.value != 100 + event)
            return E_INVALIDARG;
        m_handlers[event] = nullptr;
        return S_OK;
    }

    ToastRecord* const m_record;
    const HRESULT m_refuse_failed;
    const std::size_t m_tag_limit;
    mutable std::mutex m_mutex;
    ComPtr<IUnknown> m_handlers[3];
    std::wstring m_tag;
    std::wstring m_group;
    bool m_tag_set = false;
};

struct HistoryRemoval {
    std::wstring tag;
    std::wstring group;
    std::wstring application_id;

    friend bool operator==(const HistoryRemoval&, const HistoryRemoval&) = default;
};

// Everything the fakes record, and how Show answers.
struct ToastRecord {
    std::mutex mutex;
    HRESULT show_result = S_OK;
    HRESULT refuse_failed_handler = S_OK;
    std::uint32_t windows_build = 26100;  // the build of Windows the fakes play
    std::function<void()> during_show;  // runs inside Show, as a racing thread would
    std::wstring missing_class;  // a class the fake system does not know
    std::vector<ComPtr<Toast>> toasts;  // in the order they were made
    std::vector<Toast*> shown;
    std::vector<Toast*> hidden;
    std::vector<std::wstring> notifier_ids;
    std::vector<HistoryRemoval> removals;
    std::vector<std::wstring> documents;  // as LoadXml got them
    // The notification centre: the toasts shown and not yet gone from it.
    struct Listed {
        Toast* toast;
        std::wstring application_id;
        bool on_popup = true;
    };
    std::vector<Listed> centre;
    // Where the identities' keys (Software\Classes\AppUserModelId\<id>) are read, or
    // null for identities that name their activator.
    HKEY identities = nullptr;

    bool listed(const Toast* toast)
    {
        std::lock_guard lock(mutex);
        for (const auto& entry : centre)
            if (entry.toast == toast)
                return true;
        return false;
    }
};

// "Send a local toast notification from other types of unpackaged apps": a toast of an
// identity whose key names no COM activator (CustomActivator) is not kept in the
// notification centre once its popup is gone. A toast dismissed from its popup stays
// there, as on current Windows; dismissed in the notification centre, it is gone.
inline bool names_activator(const ToastRecord& record, const std::wstring& application_id)
{
    if (!record.identities)
        return true;
    const std::wstring key = L"Software\\Classes\\AppUserModelId\\" + application_id;
    DWORD size = 0;
    return RegGetValueW(record.identities, key.c_str(), L"CustomActivator", RRF_RT_REG_SZ, nullptr, nullptr, &size)
               == ERROR_SUCCESS
        && size > sizeof(wchar_t);
}

inline void leave_popup(ToastRecord& record, Toast* toast, std::optional<winrt::ToastDismissalReason> reason)
{
    std::lock_guard lock(record.mutex);
    for (auto at = record.centre.begin(); at != record.centre.end(); ++at) {
        if (at->toast != toast)
            continue;
        const bool kept = at->on_popup && reason && *reason != winrt::ToastDismissalReason::application_hidden
            && names_activator(record, at->application_id);
        if (kept)
            at->on_popup = false;
        else
            record.centre.erase(at);
        return;
    }
}

inline void record_document(ToastRecord& record, std::wstring document)
{
    std::lock_guard lock(record.mutex);
    record.documents.push_back(std::move(document));
}

class Notifier final : public Inspectable<winrt::IToastNotifier> {
public:
    Notifier(ToastRecord& record, std::wstring application_id)
        : m_record(record)
        , m_application_id(std::move(application_id))
    {
    }
    HRESULT STDMETHODCALLTYPE Show(winrt::IToastNotification* toast) override
    {
        std::function<void()> during_show;
        HRESULT result;
        {
            std::lock_guard lock(m_record.mutex);
            auto* shown = static_cast<Toast*>(toast);
            m_record.shown.push_back(shown);
            during_show = m_record.during_show;
            result = m_record.show_result;
            if (SUCCEEDED(result)) {
                // A toast with the same tag and group takes the older one's place.
                std::erase_if(m_record.centre, [&](const ToastRecord::Listed& listed) {
                    return listed.application_id == m_application_id && listed.toast->tag() == shown->tag()
                        && listed.toast->group() == shown->group();
                });
                m_record.centre.push_back({shown, m_application_id});
            }
        }
        if (during_show)
            during_show();
        return result;
    }
    HRESULT STDMETHODCALLTYPE Hide(winrt::IToastNotification* toast) override
    {
        std::lock_guard lock(m_record.mutex);
        m_record.hidden.push_back(static_cast<Toast*>(toast));
        return S_OK;
    }

private:
    ToastRecord& m_record;
    const std::wstring m_application_id;
};

class History final : public Inspectable<winrt::IToastNotificationHistory> {
public:
    explicit History(ToastRecord& record) : m_record(record) {}
    HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING application_id) override
    {
        std::lock_guard lock(m_record.mutex);
        m_record.removals.push_back({text_of(tag), text_of(group), text_of(application_id)});
        std::erase_if(m_record.centre, [&](const ToastRecord::Listed& listed) {
            return listed.application_id == text_of(application_id) && listed.toast->tag() == text_of(tag)
                && listed.toast->group() == text_of(group);
        });
        return S_OK;
    }

private:
    ToastRecord& m_record;
};

class ToastFactory final : public Inspectable<winrt::IToastNotificationFactory> {
public:
    explicit ToastFactory(ToastRecord& record) : m_record(record) {}
    HRESULT STDMETHODCALLTYPE CreateToastNotification(winrt::IXmlDocument*, winrt::IToastNotification** out) override
    {
        std::lock_guard lock(m_record.mutex);
        auto toast = ComPtr<Toast>::adopt(
            make_com_object<Toast>(&m_record, m_record.refuse_failed_handler, m_record.windows_build < 15063 ? 16 : 64));
        *out = ComPtr<Toast>(toast).detach();
        m_record.toasts.push_back(std::move(toast));
        return S_OK;
    }

private:
    ToastRecord& m_record;
};

class Manager final
    : public Inspectable<winrt::IToastNotificationManagerStatics, winrt::IToastNotificationManagerStatics2> {
public:
    explicit Manager(ToastRecord& record) : m_record(record) {}
    HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, winrt::IToastNotifier** out) override
    {
        {
            std::lock_guard lock(m_record.mutex);
            m_record.notifier_ids.push_back(text_of(application_id));
        }
        *out = make_com_object<Notifier>(m_record, text_of(application_id));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_History(winrt::IToastNotificationHistory** out) override
    {
        *out = make_com_object<History>(m_record);
        return S_OK;
    }

private:
    ToastRecord& m_record;
};

inline HRESULT WINAPI get_activation_factory(HSTRING class_name, REFIID, void** factory)
{
    const auto name = text_of(class_name);
    IInspectable* made = nullptr;
    if (name == current_record->missing_class)
        made = nullptr;
    else if (name == winrt::xml_document_class)
        made = static_cast<ActivationFactory*>(make_com_object<XmlDocumentFactory>());
    else if (name == winrt::toast_notification_class)
        made = make_com_object<ToastFactory>(*current_record);
    else if (name == winrt::toast_notification_manager_class)
        made = static_cast<winrt::IToastNotificationManagerStatics*>(make_com_object<Manager>(*current_record));
    *factory = made;
    return made ? S_OK : REGDB_E_CLASSNOTREG;
}

inline HRESULT WINAPI increment_mta_usage(CO_MTA_USAGE_COOKIE* cookie)
{
    *cookie = reinterpret_cast<CO_MTA_USAGE_COOKIE>(1);
    return S_OK;
}

inline const ActivationCalls calls {get_activation_factory, increment_mta_usage};

}  // namespace kole::platform::win32::fake
