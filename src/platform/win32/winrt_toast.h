#pragma once

// One toast, from its request to Show, through the Windows notification platform, and
// its withdrawal. Runs on a worker, never on the window's thread.

#include "platform/toast_request.h"
#include "platform/win32/activation_factory.h"
#include "platform/win32/live_toasts.h"

#include <cstdint>
#include <string>

namespace kole::platform::win32 {

// The process-wide factory slots of the three classes a toast needs.
struct ToastFactorySlots {
    FactorySlot xml_document;
    FactorySlot toast_notification;
    FactorySlot toast_notification_manager;
};

ToastFactorySlots& process_toast_factory_slots();

// How far a toast got. Any step but `shown` and `withdrawn` is reported as a failure.
enum class ToastStep {
    shown,
    no_xml_document,  // its factory or the activation failed
    not_loaded,       // LoadXml refused the document
    not_created,      // no ToastNotification
    not_tagged,       // Tag or Group refused
    no_notifier,      // no notifier for the identity
    not_subscribed,   // a handler could not be attached
    withdrawn,        // the page withdrew it before it was shown
    not_shown,        // Show failed
};

struct ToastOutcome {
    ToastStep step = ToastStep::shown;
    HRESULT result = S_OK;
};

// Builds the toast document for `request`, attaches its handlers, follows it in `live`
// and shows it under `identity`; stops at the first step that fails, without retrying.
// `major_version` picks the template.
ToastOutcome deliver_toast(const platform::ToastRequest& request, const std::string& identity,
                           std::uint32_t major_version, const ActivationCalls& calls, ToastFactorySlots& slots,
                           LiveToasts& live);

// Takes the toast `id` off the desktop and out of the notification centre, or keeps
// it from being shown.
void withdraw_toast(std::uint64_t id, const ActivationCalls& calls, ToastFactorySlots& slots, LiveToasts& live);

}  // namespace kole::platform::win32
