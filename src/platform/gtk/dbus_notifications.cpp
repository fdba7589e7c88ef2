#include "platform/gtk/dbus_notifications.h"

#include "base/batch_queue.h"
#include "platform/gtk/freedesktop_notifications.h"
#include "platform/gtk/glib_ptr.h"
#include "platform/platform.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>

namespace kole::platform::gtk {

namespace {

using freedesktop::notifications_interface;
using freedesktop::notifications_name;
using freedesktop::notifications_path;
using freedesktop::notify_timeout_ms;

// After sending, the sender gathers what arrives for this long before it sends
// again. A lone notification goes out at once; a burst goes out in a few batches, so
// the sender, the bus daemon and the notification server each wake once per batch
// instead of once per notification, and leave the processor to the page.
constexpr auto batch_interval = std::chrono::milliseconds(50);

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

void send_notification(GDBusConnection* bus, const notification::DesktopNotification& notification)
{
    // No callback: the call goes out without expecting a reply, so nothing waits on
    // the server and no main loop has to run for it. Errors are dropped by design.
    g_dbus_connection_call(bus, notifications_name, notifications_path, notifications_interface, "Notify",
                           notify_parameters(notification), nullptr, G_DBUS_CALL_FLAGS_NONE, notify_timeout_ms,
                           nullptr, nullptr, nullptr);
}

}  // namespace

// Shared by the delivery object and the sending thread, which is never joined: it
// may be waiting on the bus when the program ends.
struct DbusToastDelivery::Sender {
    explicit Sender(notification::DesktopIdentity identity)
        : identity(std::move(identity))
    {
    }

    void hand_off(const platform::ToastRequest& request)
    {
        {
            std::lock_guard lock(progress_mutex);
            ++handed_off;
        }
        queue.push(request);
    }

    // Sends batch after batch for the life of the process. A batch that finds no bus
    // (none yet, or the last one closed) first tries to open one; only when that fails
    // is the batch dropped, and the next one tries again.
    void run()
    {
        GDBusConnection* bus = nullptr;
        while (true) {
            auto batch = queue.take_all();
            if (bus && g_dbus_connection_is_closed(bus)) {
                g_object_unref(bus);
                bus = nullptr;
            }
            if (!bus)
                bus = open_session_bus();
            if (bus) {
                for (const auto& request : batch)
                    send_notification(bus, notification::make_desktop_notification(request, identity));
                // Written to the socket, the messages survive the process.
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            }
            {
                std::lock_guard lock(progress_mutex);
                finished += batch.size();
            }
            progress.notify_all();
            std::this_thread::sleep_for(batch_interval);
        }
    }

    void flush(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(progress_mutex);
        progress.wait_for(lock, limit, [this] { return finished == handed_off; });
    }

    const notification::DesktopIdentity identity;
    BatchQueue<platform::ToastRequest> queue;
    std::once_flag started;

    std::mutex progress_mutex;
    std::condition_variable progress;
    std::uint64_t handed_off = 0;  // toasts queued so far
    std::uint64_t finished = 0;    // of those, sent or dropped
};

DbusToastDelivery::DbusToastDelivery(notification::DesktopIdentity identity)
    : m_sender(std::make_shared<Sender>(std::move(identity)))
{
}

Result<void> DbusToastDelivery::show_toast(const platform::ToastRequest& request)
{
    const auto& path = remembered_executable_path();
    if (!path)
        return path.error();

    // The thread starts with the first toast, so that a page that never notifies
    // costs no thread and no bus connection.
    std::call_once(m_sender->started, [sender = m_sender] { std::thread([sender] { sender->run(); }).detach(); });
    m_sender->hand_off(request);
    return {};
}

void DbusToastDelivery::flush(std::chrono::milliseconds limit)
{
    m_sender->flush(limit);
}

}  // namespace kole::platform::gtk
