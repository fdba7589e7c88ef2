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

    // `refuse_failed`: what add_Failed answers instead of attaching.
    explicit Toast(HRESULT refuse_failed = S_OK) : m_refuse_failed(refuse_failed) {}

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

    HRESULT STDMETHODCALLTYPE put_Tag(HSTRING tag) override
    {
        std::lock_guard lock(m_mutex);
        m_tag = text_of(tag);
        m_tag_set = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Group(HSTRING group) override
    {
        std::lock_guard lock(m_mutex);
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

    const HRESULT m_refuse_failed;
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
    std::function<void()> during_show;  // runs inside Show, as a racing thread would
    std::wstring missing_class;  // a class the fake system does not know
    std::vector<ComPtr<Toast>> toasts;  // in the order they were made
    std::vector<Toast*> shown;
    std::vector<Toast*> hidden;
    std::vector<std::wstring> notifier_ids;
    std::vector<HistoryRemoval> removals;
    std::vector<std::wstring> documents;  // as LoadXml got them
};

inline void record_document(ToastRecord& record, std::wstring document)
{
    std::lock_guard lock(record.mutex);
    record.documents.push_back(std::move(document));
}

class Notifier final : public Inspectable<winrt::IToastNotifier> {
public:
    explicit Notifier(ToastRecord& record) : m_record(record) {}
    HRESULT STDMETHODCALLTYPE Show(winrt::IToastNotification* toast) override
    {
        std::function<void()> during_show;
        HRESULT result;
        {
            std::lock_guard lock(m_record.mutex);
            m_record.shown.push_back(static_cast<Toast*>(toast));
            during_show = m_record.during_show;
            result = m_record.show_result;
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
};

class History final : public Inspectable<winrt::IToastNotificationHistory> {
public:
    explicit History(ToastRecord& record) : m_record(record) {}
    HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING application_id) override
    {
        std::lock_guard lock(m_record.mutex);
        m_record.removals.push_back({text_of(tag), text_of(group), text_of(application_id)});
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
        auto toast = ComPtr<Toast>::adopt(make_com_object<Toast>(m_record.refuse_failed_handler));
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
        *out = make_com_object<Notifier>(m_record);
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
