#include "platform/win32/winrt_toast.h"

#include "notification/toast_document.h"
#include "notification/toast_tag.h"
#include "platform/win32/owned_hstring.h"
#include "platform/win32/text.h"
#include "platform/win32/toast_launch.h"
#include "platform/win32/winrt_toast_abi.h"

#include <activation.h>

namespace kole::platform::win32 {

namespace {

ToastOutcome stopped(ToastStep step, HRESULT result)
{
    return {step, result};
}

// Every toast carries Tag and Group, so that it can be taken out of the notification
// centre; a toast the page tagged replaces an older one with the same tag in place.
HRESULT tag_toast(const ComPtr<winrt::IToastNotification>& toast, const platform::ToastRequest& request,
                  std::uint64_t run, LiveToast& live_toast)
{
    const auto tag = request.tag.empty() ? own_toast_tag(run, request.id) : notification::toast_tag(request.tag);
    const auto group = notification::toast_group(request.origin);
    live_toast.tag = OwnedHString::create(to_utf16(tag));
    live_toast.group = OwnedHString::create(to_utf16(group));
    if (!request.tag.empty())
        live_toast.tag_key = group + "\n" + tag;
    if (!live_toast.tag.ok() || !live_toast.group.ok())
        return live_toast.tag.ok() ? live_toast.group.result() : live_toast.tag.result();
    auto tagged = toast.query<winrt::IToastNotification2>(winrt::IToastNotification2::iid);
    if (!tagged)
        return E_NOINTERFACE;
    HRESULT result = tagged->put_Tag(live_toast.tag.get());
    return SUCCEEDED(result) ? tagged->put_Group(live_toast.group.get()) : result;
}

}  // namespace

ToastFactorySlots& process_toast_factory_slots()
{
    static ToastFactorySlots slots;
    return slots;
}

ToastOutcome deliver_toast(const platform::ToastRequest& request, const std::string& identity,
                           std::uint32_t major_version, const ActivationCalls& calls, ToastFactorySlots& slots,
                           LiveToasts& live)
{
    const auto content = notification::make_toast_content(request);

    ComPtr<IInspectable> xml_factory;
    HRESULT result = get_activation_factory(calls, slots.xml_document, winrt::xml_document_class,
                                            __uuidof(IActivationFactory), xml_factory);
    if (FAILED(result))
        return stopped(ToastStep::no_xml_document, result);
    ComPtr<IInspectable> xml_instance;
    result = static_cast<IActivationFactory*>(xml_factory.get())->ActivateInstance(xml_instance.put());
    auto xml_io = xml_instance.query<winrt::IXmlDocumentIO>(winrt::IXmlDocumentIO::iid);
    auto xml_document = xml_instance.query<winrt::IXmlDocument>(winrt::IXmlDocument::iid);
    if (FAILED(result) || !xml_io || !xml_document)
        return stopped(ToastStep::no_xml_document, FAILED(result) ? result : E_NOINTERFACE);

    const auto document = OwnedHString::create(to_utf16(with_launch_argument(
        notification::render_toast_document(content, notification::toast_template_name(major_version)),
        toast_launch_argument(live.run(), request.id))));
    result = document.ok() ? xml_io->LoadXml(document.get()) : document.result();
    if (FAILED(result))
        return stopped(ToastStep::not_loaded, result);

    ComPtr<winrt::IToastNotificationFactory> toast_factory;
    result = get_activation_factory(calls, slots.toast_notification, winrt::toast_notification_class, toast_factory);
    ComPtr<winrt::IToastNotification> toast;
    if (SUCCEEDED(result))
        result = toast_factory->CreateToastNotification(xml_document.get(), toast.put());
    if (FAILED(result) || !toast)
        return stopped(ToastStep::not_created, FAILED(result) ? result : E_POINTER);

    LiveToast live_toast;
    live_toast.toast = toast;
    result = tag_toast(toast, request, live.run(), live_toast);
    if (FAILED(result))
        return stopped(ToastStep::not_tagged, result);

    ComPtr<winrt::IToastNotificationManagerStatics> manager;
    result = get_activation_factory(calls, slots.toast_notification_manager, winrt::toast_notification_manager_class,
                                    manager);
    live_toast.application_id = OwnedHString::create(to_utf16(identity));
    if (SUCCEEDED(result))
        result = live_toast.application_id.ok()
            ? manager->CreateToastNotifierWithId(live_toast.application_id.get(), live_toast.notifier.put())
            : live_toast.application_id.result();
    if (FAILED(result) || !live_toast.notifier)
        return stopped(ToastStep::no_notifier, FAILED(result) ? result : E_POINTER);
    auto notifier = live_toast.notifier;

    result = ToastSubscription::attach(toast, live.signal_for(request.id), live_toast.subscription);
    if (FAILED(result))
        return stopped(ToastStep::not_subscribed, result);

    // Followed before Show, so that a handler or a withdrawal arriving during it finds it.
    if (!live.add(request.id, std::move(live_toast)))
        return stopped(ToastStep::withdrawn, S_OK);
    result = notifier->Show(toast.get());
    if (FAILED(result)) {
        live.release(request.id);
        return stopped(ToastStep::not_shown, result);
    }
    if (live.shown(request.id)) {
        withdraw_toast(request.id, calls, slots, live);
        return stopped(ToastStep::withdrawn, S_OK);
    }
    return {};
}

void withdraw_toast(std::uint64_t id, const ActivationCalls& calls, ToastFactorySlots& slots, LiveToasts& live)
{
    ComPtr<winrt::IToastNotificationManagerStatics> manager;
    ComPtr<winrt::IToastNotificationHistory> history;
    if (SUCCEEDED(get_activation_factory(calls, slots.toast_notification_manager,
                                         winrt::toast_notification_manager_class, manager))) {
        if (auto statics = manager.query<winrt::IToastNotificationManagerStatics2>(
                winrt::IToastNotificationManagerStatics2::iid))
            statics->get_History(history.put());
    }
    live.withdraw(id, history);
}

}  // namespace kole::platform::win32
