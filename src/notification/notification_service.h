#pragma once

// The notification service: the page's replacement Notification interface and the
// commands it sends. Every other command of the set is declined, which the dispatcher
// answers with its not-found text.

#include "bridge/plugin.h"
#include "notification/engine_notifications.h"
#include "notification/notification_icons.h"
#include "notification/notification_routes.h"
#include "platform/toast_delivery.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kole::notification {

inline constexpr std::string_view notification_service_name = "notification";

// How long the exit waits for accepted notifications, at most.
inline constexpr std::chrono::milliseconds exit_flush_limit {300};

// What the service reaches of the running application; both are safe from any thread.
struct NotificationHost {
    // Runs script in the labelled web view.
    std::function<void(const std::string& label, std::string script)> evaluate;
    std::function<void(const std::string& label, const std::string& activation_token)> bring_to_front;
    std::function<void(const std::string& label, const platform::AppBadge& badge)> set_badge;
};

class NotificationService final : public bridge::Plugin {
public:
    // `product_name` is the toast title when a page gives none. Without `icons` the
    // page's icons are not shown.
    NotificationService(std::optional<std::string> product_name, std::shared_ptr<platform::ToastDelivery> delivery,
                        std::shared_ptr<NotificationIcons> icons = nullptr);

    // From here on the toasts' events reach the pages and windows through `host`.
    void connect(NotificationHost host);

    // Where the web engine's own notifications go: the same delivery, ids and routes.
    std::shared_ptr<EngineNotifications> engine_notifications() const { return m_engine; }

    std::string_view name() const override { return notification_service_name; }
    std::optional<std::string> initialization_script() const override { return m_script; }

    // At exit, gives the notifications already accepted a short time to go out, then
    // removes the icon files. A new
    // document no longer hears about the notifications of the one before.
    void on_event(const bridge::RunEvent& event) override;

    // Takes "notify", "request_permission" and "is_permission_granted" and answers
    // each from a task on the shared worker pool; "notify" answers the notification's
    // id. The page's own script also sends "remove_active" (its close()) and "show"
    // (a click it let through, which brings the window forward).
    bool handle_command(std::string_view command, bridge::InvokeRequest& request,
                        bridge::Responder& responder) override;

private:
    std::optional<std::string> m_product_name;
    std::shared_ptr<platform::ToastDelivery> m_delivery;
    std::shared_ptr<NotificationIcons> m_icons;
    std::shared_ptr<NotificationRoutes> m_routes = std::make_shared<NotificationRoutes>();
    std::shared_ptr<NotificationHost> m_host = std::make_shared<NotificationHost>();
    std::shared_ptr<EngineNotifications> m_engine = std::make_shared<EngineNotifications>(m_delivery, m_routes);
    std::string m_script;
};

// The script that hands one event to the page listener of `delivery`.
std::string notification_event_script(const PageDelivery& delivery);

// The page script with its platform flag filled in. The shell allows notifications on
// every engine, so the flag is always set: the page reads "granted" at once, without
// asking the shell.
std::string notification_interface_script();

}  // namespace kole::notification
