#include "platform/gtk/dbus_notifications.h"

#include "base/batch_queue.h"
#include "notification/desktop_notification_tracker.h"
#include "platform/gtk/freedesktop_notifications.h"
#include "platform/gtk/glib_ptr.h"
#include "platform/gtk/notification_capabilities.h"
#include "platform/platform.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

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

}  // namespace

// Shared by the delivery object, the sending thread (which is never joined: it may be
// waiting on the bus when the program ends) and the bus's replies and signals. Those
// arrive on the main loop: the sending thread pushes no context of its own, so GDBus
// hands them to the global default one.
struct DbusToastDelivery::Sender {
    explicit Sender(notification::DesktopIdentity identity)
        : identity(std::move(identity))
    {
    }

    // Work for the sending thread: a toast to send, or the id of one to take back.
    struct Work {
        std::optional<platform::ToastRequest> toast;
        std::uint64_t withdraw = 0;
    };

    // What a reply needs to find its toast again.
    struct PendingReply {
        Sender* sender;
        std::uint64_t id;
        std::uint64_t server_generation;
    };

    void hand_off(Work work)
    {
        {
            std::lock_guard lock(progress_mutex);
            ++handed_off;
        }
        queue.push(std::move(work));
    }

    void emit(const std::vector<platform::ToastEvent>& events)
    {
        ToastEventSink to;
        {
            std::lock_guard lock(state_mutex);
            to = sink;
        }
        if (to) {
            for (const auto& event : events)
                to(event);
        }
    }

    void send(GDBusConnection* bus, const notification::DesktopSend& send)
    {
        if (send.close_first)
            close(bus, *send.close_first);
        std::uint64_t generation;
        std::optional<KnownServer> known;
        {
            std::lock_guard lock(state_mutex);
            generation = server_generation;
            known = known_server;
        }
        // The body is plain text only for the server that said it reads no markup, and
        // then goes to that very server. Unknown (no answer, or the server changed since
        // it was asked), it goes escaped, which no server can read as markup.
        const auto format = known ? known->body_format : notification::BodyFormat::markup;
        auto notification = notification::make_desktop_notification(send.request, identity, format);
        notification.replaces_id = send.replaces_id;
        // Sent as a message, so that the reply tells which connection answered.
        GObjectPtr<GDBusMessage> call(g_dbus_message_new_method_call(
            known ? known->owner.c_str() : notifications_name, notifications_path, notifications_interface, "Notify"));
        g_dbus_message_set_body(call.get(), notify_parameters(notification));
        g_dbus_connection_send_message_with_reply(bus, call.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, notify_timeout_ms,
                                                  nullptr, nullptr, on_notify_reply,
                                                  new PendingReply {this, send.request.id, generation});
    }

    // Asks a server for its capabilities once: again only when the name's owner
    // changes (or the bus is new). On the sending thread, which waits for the answer
    // (at most the notification timeout) before the batch's notifications go out.
    void learn_capabilities(GDBusConnection* bus)
    {
        {
            std::lock_guard lock(state_mutex);
            if (known_server)
                return;
        }
        const std::uint64_t asked_of = current_generation();
        auto server = notification_server_capabilities(bus);
        if (!server)
            return;  // no answer now: asked again with the next batch
        std::lock_guard lock(state_mutex);
        if (asked_of == server_generation)
            known_server = KnownServer {notification::body_format_of(server->capabilities), server->owner};
    }

    std::uint64_t current_generation()
    {
        std::lock_guard lock(state_mutex);
        return server_generation;
    }

    static void close(GDBusConnection* bus, std::uint32_t server_id)
    {
        g_dbus_connection_call(bus, notifications_name, notifications_path, notifications_interface,
                               "CloseNotification", g_variant_new("(u)", server_id), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, notify_timeout_ms, nullptr, nullptr, nullptr);
    }

    // Sends what the tracker asks for and reports its events.
    void carry_out(GDBusConnection* bus, notification::DesktopFollowUp follow_up)
    {
        if (follow_up.close)
            close(bus, *follow_up.close);
        if (follow_up.send)
            send(bus, *follow_up.send);
        emit(follow_up.events);
    }

    static void on_notify_reply(GObject* source, GAsyncResult* result, gpointer user_data)
    {
        std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(user_data));
        auto* bus = G_DBUS_CONNECTION(source);
        GError* raw_error = nullptr;
        GObjectPtr<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_finish(bus, result, &raw_error));
        GErrorPtr error(raw_error);
        GVariant* body = reply && g_dbus_message_get_message_type(reply.get()) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN
            ? g_dbus_message_get_body(reply.get())
            : nullptr;
        const char* answered_by = reply ? g_dbus_message_get_sender(reply.get()) : nullptr;
        auto& sender = *pending->sender;
        notification::DesktopFollowUp follow_up;
        {
            std::lock_guard lock(sender.state_mutex);
            if (pending->server_generation != sender.server_generation)
                return;  // the server that answered has gone
            if (body && answered_by && g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) {
                guint32 server_id = 0;
                g_variant_get(body, "(u)", &server_id);
                // Clicks and closes count only from the connection that answered.
                sender.server_owner = answered_by;
                follow_up = sender.tracker.accepted(pending->id, server_id);
            } else {
                follow_up = sender.tracker.refused(pending->id);
            }
        }
        sender.carry_out(bus, std::move(follow_up));
    }

    static void on_signal(GDBusConnection*, const gchar* signal_sender, const gchar*, const gchar*,
                          const gchar* signal_name, GVariant* parameters, gpointer user_data)
    {
        auto& sender = *static_cast<Sender*>(user_data);
        const std::string_view name = signal_name;
        std::vector<platform::ToastEvent> events;
        {
            std::lock_guard lock(sender.state_mutex);
            // GLib's own filter on the well-known name is only as good as the installed
            // GLib: the server's signals count only from the connection that answered.
            const bool from_server = signal_sender && sender.server_owner == signal_sender;
            guint32 server_id = 0;
            if (name == "NameOwnerChanged") {
                // The server restarted or went away: its ids mean nothing any more.
                sender.new_server_locked();
            } else if (!from_server) {
                // Not the server that answered: ignored.
            } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
                guint32 reason = 0;
                g_variant_get(parameters, "(uu)", &server_id, &reason);
                events = sender.tracker.closed(server_id);
            } else if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
                const gchar* action = nullptr;
                g_variant_get(parameters, "(u&s)", &server_id, &action);
                events = sender.tracker.action_invoked(server_id, action);
            } else if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
                const gchar* token = nullptr;
                g_variant_get(parameters, "(u&s)", &server_id, &token);
                sender.tracker.activation_token(server_id, token);
            }
        }
        sender.emit(events);
    }

    void subscribe(GDBusConnection* bus)
    {
        for (const char* signal : {"NotificationClosed", "ActionInvoked", "ActivationToken"}) {
            g_dbus_connection_signal_subscribe(bus, notifications_name, notifications_interface, signal,
                                               notifications_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                               this, nullptr);
        }
        g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                                           "/org/freedesktop/DBus", notifications_name,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    }

    // Sends batch after batch for the life of the process. A batch that finds no bus
    // (none yet, or the last one closed) first tries to open one; only when that fails
    // is the batch refused, and the next one tries again.
    void run()
    {
        GDBusConnection* bus = nullptr;
        while (true) {
            auto batch = queue.take_all();
            if (bus && g_dbus_connection_is_closed(bus)) {
                g_object_unref(bus);
                bus = nullptr;
            }
            if (!bus) {
                bus = open_session_bus();
                if (bus) {
                    subscribe(bus);
                    std::lock_guard lock(state_mutex);
                    new_server_locked();
                }
            }
            if (bus && !batch.empty())
                learn_capabilities(bus);
            for (auto& work : batch)
                carry_out_work(bus, std::move(work));
            // Written to the socket, the messages survive the process.
            if (bus)
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            {
                std::lock_guard lock(progress_mutex);
                finished += batch.size();
            }
            progress.notify_all();
            std::this_thread::sleep_for(batch_interval);
        }
    }

    void carry_out_work(GDBusConnection* bus, Work work)
    {
        notification::DesktopFollowUp follow_up;
        {
            std::lock_guard lock(state_mutex);
            follow_up = work.toast ? tracker.submit(std::move(*work.toast)) : tracker.withdraw(work.withdraw);
        }
        if (!bus) {
            if (follow_up.send) {
                std::lock_guard lock(state_mutex);
                auto refused = tracker.refused(follow_up.send->request.id);
                follow_up.events.insert(follow_up.events.end(), refused.events.begin(), refused.events.end());
            }
            emit(follow_up.events);
            return;
        }
        carry_out(bus, std::move(follow_up));
    }

    void flush(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(progress_mutex);
        progress.wait_for(lock, limit, [this] { return finished == handed_off; });
    }

    const notification::DesktopIdentity identity;
    BatchQueue<Work> queue;
    std::once_flag started;

    std::mutex progress_mutex;
    std::condition_variable progress;
    std::uint64_t handed_off = 0;  // work queued so far
    std::uint64_t finished = 0;    // of that, carried out or dropped

    std::mutex state_mutex;
    ToastEventSink sink;
    notification::DesktopNotificationTracker tracker;
    std::uint64_t server_generation = 0;
    // What the current server said of itself, and which connection said it.
    struct KnownServer {
        notification::BodyFormat body_format;
        std::string owner;
    };
    std::optional<KnownServer> known_server;
    std::string server_owner;  // the unique name that answered the last Notify

    // Another server (or none): what the last one said and its ids mean nothing now.
    void new_server_locked()
    {
        tracker.server_restarted();
        ++server_generation;
        server_owner.clear();
        known_server.reset();
    }
};

namespace {

// The thread starts with the first toast, so that a page that never notifies costs no
// thread and no bus connection.
template<typename Sender>
void start(const std::shared_ptr<Sender>& sender)
{
    std::call_once(sender->started, [sender] { std::thread([sender] { sender->run(); }).detach(); });
}

}  // namespace

DbusToastDelivery::DbusToastDelivery(notification::DesktopIdentity identity)
    : m_sender(std::make_shared<Sender>(std::move(identity)))
{
}

Result<void> DbusToastDelivery::show_toast(const platform::ToastRequest& request)
{
    const auto& path = remembered_executable_path();
    if (!path)
        return path.error();

    start(m_sender);
    m_sender->hand_off({request, 0});
    return {};
}

void DbusToastDelivery::flush(std::chrono::milliseconds limit)
{
    m_sender->flush(limit);
}

void DbusToastDelivery::set_event_sink(ToastEventSink sink)
{
    std::lock_guard lock(m_sender->state_mutex);
    m_sender->sink = std::move(sink);
}

void DbusToastDelivery::withdraw(std::uint64_t id)
{
    start(m_sender);
    m_sender->hand_off({std::nullopt, id});
}

}  // namespace kole::platform::gtk
