#include "platform/gtk/dbus_notifications.h"

#include "base/worker_pool.h"
#include "platform/gtk/glib_ptr.h"
#include "platform/platform.h"

#include <gio/gio.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>

namespace kole::platform::gtk {

namespace {

constexpr const char* notifications_name = "org.freedesktop.Notifications";
constexpr const char* notifications_path = "/org/freedesktop/Notifications";
constexpr const char* notifications_interface = "org.freedesktop.Notifications";
constexpr int notify_timeout_ms = 5000;

// Looked up once per process; a failure is remembered like a success.
const Result<std::filesystem::path>& remembered_executable_path()
{
    static const Result<std::filesystem::path> path = executable_path();
    return path;
}

// A private connection, so that the bus going away never ends the process (the
// shared one exits on close). Null when there is no session bus.
GDBusConnection* open_session_bus()
{
    GError* raw_error = nullptr;
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!address)
        return nullptr;
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                   | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    raw_error = nullptr;
    GDBusConnection* connection
        = g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, &raw_error);
    error.reset(raw_error);
    return connection;
}

// Set once the first attempt to open the bus has finished, whatever its outcome.
std::atomic<bool> session_bus_settled {false};

// Opened on first use, from a worker, and kept for the life of the process. A bus
// that is missing then stays missing: every notification is dropped.
GDBusConnection* session_bus()
{
    static GDBusConnection* connection = [] {
        GDBusConnection* opened = open_session_bus();
        session_bus_settled.store(true, std::memory_order_release);
        return opened;
    }();
    return connection;
}

// GVariant strings must be UTF-8; page text normally is, but never risk an assertion.
GCharPtr valid_utf8(const std::string& text)
{
    return GCharPtr(g_utf8_make_valid(text.c_str(), -1));
}

GVariant* notify_parameters(const notification::DesktopNotification& notification)
{
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    for (const auto& action : notification.actions)
        g_variant_builder_add(&actions, "s", valid_utf8(action).get());

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    for (const auto& hint : notification.hints) {
        GVariant* value = std::holds_alternative<bool>(hint.value)
            ? g_variant_new_boolean(std::get<bool>(hint.value))
            : g_variant_new_string(valid_utf8(std::get<std::string>(hint.value)).get());
        g_variant_builder_add(&hints, "{sv}", valid_utf8(hint.name).get(), value);
    }

    return g_variant_new("(susss@as@a{sv}i)", valid_utf8(notification.app_name).get(), notification.replaces_id,
                         valid_utf8(notification.app_icon).get(), valid_utf8(notification.summary).get(),
                         valid_utf8(notification.body).get(), g_variant_builder_end(&actions),
                         g_variant_builder_end(&hints), notification.expire_timeout);
}

void send_notification(const notification::DesktopNotification& notification)
{
    GDBusConnection* bus = session_bus();
    if (!bus)
        return;
    // No callback: the call goes out without expecting a reply, so nothing waits on
    // the server and no main loop has to run for it. Errors are dropped by design.
    g_dbus_connection_call(bus, notifications_name, notifications_path, notifications_interface, "Notify",
                           notify_parameters(notification), nullptr, G_DBUS_CALL_FLAGS_NONE, notify_timeout_ms,
                           nullptr, nullptr, nullptr);
}

}  // namespace

DbusToastDelivery::DbusToastDelivery(notification::DesktopIdentity identity)
    : m_identity(std::move(identity))
{
}

Result<void> DbusToastDelivery::show_toast(const notification::ToastRequest& request)
{
    const auto& path = remembered_executable_path();
    if (!path)
        return path.error();

    auto notification = notification::make_desktop_notification(request, m_identity);
    // Once the bus is open, sending only queues the message for GDBus's own thread, so
    // it is done right here; opening the bus may wait, so the first one goes to a task.
    if (session_bus_settled.load(std::memory_order_acquire))
        send_notification(notification);
    else
        WorkerPool::shared().spawn([notification = std::move(notification)] { send_notification(notification); });
    return {};
}

}  // namespace kole::platform::gtk
