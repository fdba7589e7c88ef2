#include "platform/win32/winrt_toast.h"

#include "notification/toast_document.h"
#include "platform/win32/owned_hstring.h"
#include "platform/win32/text.h"
#include "platform/win32/winrt_toast_abi.h"

#include <activation.h>

namespace kole::platform::win32 {

namespace {

ToastOutcome stopped(ToastStep step, HRESULT result)
{
    return {step, result};
}

}  // namespace

ToastFactorySlots& process_toast_factory_slots()
{
    static ToastFactorySlots slots;
    return slots;
}

ToastOutcome deliver_toast(const platform::ToastRequest& request, const std::string& identity,
                           std::uint32_t major_version, const ActivationCalls& calls, ToastFactorySlots& slots)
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

    const auto document = OwnedHString::create(
        to_utf16(notification::render_toast_document(content, notification::toast_template_name(major_version))));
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

    ComPtr<winrt::IToastNotificationManagerStatics> manager;
    result = get_activation_factory(calls, slots.toast_notification_manager, winrt::toast_notification_manager_class,
                                    manager);
    const auto application_id = OwnedHString::create(to_utf16(identity));
    ComPtr<winrt::IToastNotifier> notifier;
    if (SUCCEEDED(result))
        result = application_id.ok() ? manager->CreateToastNotifierWithId(application_id.get(), notifier.put())
                                     : application_id.result();
    if (FAILED(result) || !notifier)
        return stopped(ToastStep::no_notifier, FAILED(result) ? result : E_POINTER);

    result = notifier->Show(toast.get());
    return FAILED(result) ? stopped(ToastStep::not_shown, result) : ToastOutcome {};
}

}  // namespace kole::platform::win32
