#pragma once

// Toasts on Linux: a freedesktop desktop notification sent over the session bus.

#include "notification/desktop_notification.h"
#include "platform/toast_delivery.h"

#include <memory>

namespace kole::platform::gtk {

class DbusToastDelivery final : public platform::ToastDelivery {
public:
    explicit DbusToastDelivery(notification::DesktopIdentity identity);

    // Fails only when the executable's location is unknown. Otherwise queues the
    // toast for a thread of its own that builds and sends the message, and returns;
    // a missing bus or notification server fails the notification (the next one
    // tries the bus again). The server's replies and signals become events on the
    // main loop.
    Result<void> show_toast(const platform::ToastRequest& request) override;
    void flush(std::chrono::milliseconds limit) override;
    void set_event_sink(ToastEventSink sink) override;
    void withdraw(std::uint64_t id) override;

private:
    struct Sender;
    std::shared_ptr<Sender> m_sender;
};

}  // namespace kole::platform::gtk
