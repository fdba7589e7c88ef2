#pragma once

// Toasts on Linux: a freedesktop desktop notification sent over the session bus.

#include "notification/desktop_notification.h"
#include "notification/toast_delivery.h"

namespace kole::platform::gtk {

class DbusToastDelivery final : public notification::ToastDelivery {
public:
    explicit DbusToastDelivery(notification::DesktopIdentity identity);

    // Fails only when the executable's location is unknown. Sending happens on a
    // worker, without waiting for the server; a missing bus or notification server
    // drops the notification.
    Result<void> show_toast(const notification::ToastRequest& request) override;

private:
    notification::DesktopIdentity m_identity;
};

}  // namespace kole::platform::gtk
