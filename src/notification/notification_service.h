#pragma once

// The notification service: the page's replacement Notification interface and the
// three commands it sends. Every other command of the set is declined, which the
// dispatcher answers with its not-found text.

#include "bridge/plugin.h"
#include "platform/toast_delivery.h"
#include "platform/platform.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kole::notification {

inline constexpr std::string_view notification_service_name = "notification";

// How long the exit waits for accepted notifications, at most.
inline constexpr std::chrono::milliseconds exit_flush_limit {300};

class NotificationService final : public bridge::Plugin {
public:
    // `product_name` is the toast title when a page gives none.
    NotificationService(std::optional<std::string> product_name, std::shared_ptr<platform::ToastDelivery> delivery);

    std::string_view name() const override { return notification_service_name; }
    std::optional<std::string> initialization_script() const override { return m_script; }

    // At exit, gives the notifications already accepted a short time to go out.
    void on_event(const bridge::RunEvent& event) override;

    // Takes "notify", "request_permission" and "is_permission_granted" and answers
    // each from a task on the shared worker pool.
    bool handle_command(std::string_view command, bridge::InvokeRequest& request,
                        bridge::Responder& responder) override;

private:
    std::optional<std::string> m_product_name;
    std::shared_ptr<platform::ToastDelivery> m_delivery;
    std::string m_script;
};

// The page script with its platform flag filled in. The shell allows notifications on
// every engine, so the flag is always set: the page reads "granted" at once, without
// asking the shell.
std::string notification_interface_script();

}  // namespace kole::notification
