#pragma once

// The engine's own notifications, shown through the same delivery and routes as the
// page's: the same ids, the same tag replacement, and a click brings the window
// forward. Their later events go back to the engine.

#include "notification/notification_routes.h"
#include "platform/engine_notification.h"
#include "platform/toast_delivery.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kole::notification {

class EngineNotifications final : public platform::EngineNotificationSink {
public:
    EngineNotifications(std::shared_ptr<platform::ToastDelivery> delivery, std::shared_ptr<NotificationRoutes> routes);

    std::uint64_t show(platform::EngineNotification notification, platform::EngineNotificationEvents events) override;
    void withdraw(std::uint64_t id) override;

    // A toast's event, from any thread; events of other notifications are ignored.
    void on_event(const platform::ToastEvent& event);

    // How many notifications, and how many tags, are followed now.
    std::size_t followed() const;
    std::size_t followed_tags() const;

private:
    // Shared with the tasks that hand toasts off, which may outlive this object.
    struct Live;
    std::shared_ptr<platform::ToastDelivery> m_delivery;
    std::shared_ptr<NotificationRoutes> m_routes;
    std::shared_ptr<Live> m_live;
};

}  // namespace kole::notification
