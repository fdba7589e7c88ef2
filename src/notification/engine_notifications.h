#pragma once

// The engine's own notifications, shown through the same delivery and routes as the
// page's: the same ids, the same tag replacement, and a click brings the window
// forward. Their later events go back to the engine.

#include "notification/notification_routes.h"
#include "platform/engine_notification.h"
#include "platform/toast_delivery.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kole::notification {

class EngineNotifications final : public platform::EngineNotificationSink {
public:
    EngineNotifications(std::shared_ptr<platform::ToastDelivery> delivery, std::shared_ptr<NotificationRoutes> routes);

    std::uint64_t show(platform::EngineNotification notification, platform::EngineNotificationEvents events) override;
    void withdraw(std::uint64_t id) override;

    // A toast's event, from any thread; events of other notifications are ignored.
    void on_event(const platform::ToastEvent& event);

private:
    std::shared_ptr<platform::ToastDelivery> m_delivery;
    std::shared_ptr<NotificationRoutes> m_routes;
    // Shared with the tasks that hand toasts off, which may outlive this object.
    struct Live {
        std::mutex mutex;
        std::map<std::uint64_t, platform::EngineNotificationEvents> events;
        std::map<std::string, std::uint64_t> tags;  // the origin is always the granted one
    };
    std::shared_ptr<Live> m_live = std::make_shared<Live>();
};

}  // namespace kole::notification
