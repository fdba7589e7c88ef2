/*
 * Makes one blocking D-Bus round trip and pairs the server's capability strings with the unique
 * name of the connection that sent them. A missing reply, an error reply and a body of another
 * shape all end in nullopt, with no reason given.
 */
#include "platform/gtk/notification_capabilities.h"

#include "platform/gtk/freedesktop_notifications.h"
#include "platform/gtk/glib_ptr.h"

namespace kole::platform::gtk {

std::optional<ServerCapabilities> notification_server_capabilities(GDBusConnection* bus)
{
    // Sent as a message, so that the reply tells which connection answered.
    GObjectPtr<GDBusMessage> call(g_dbus_message_new_method_call(freedesktop::notifications_name,
                                                                 freedesktop::notifications_path,
                                                                 freedesktop::notifications_interface,
                                                                 "GetCapabilities"));
    GError* raw_error = nullptr;
    GObjectPtr<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_sync(
        bus, call.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, freedesktop::notify_timeout_ms, nullptr, nullptr,
        &raw_error));
    GErrorPtr error(raw_error);
    // An error answer is a message too and leaves raw_error unset, so the type has to be checked
    // as well.
    if (!reply || g_dbus_message_get_message_type(reply.get()) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return std::nullopt;
    // Body and sender are borrowed from the reply, which must outlive their use below.
    GVariant* body = g_dbus_message_get_body(reply.get());
    const char* owner = g_dbus_message_get_sender(reply.get());
    if (!body || !owner || !g_variant_is_of_type(body, G_VARIANT_TYPE("(as)")))
        return std::nullopt;
    ServerCapabilities server {owner, {}};
    GVariantIter* iter = nullptr;
    g_variant_get(body, "(as)", &iter);
    const gchar* capability = nullptr;
    // "&s" lends each string without a copy; emplace_back makes the copy that outlasts the reply.
    while (g_variant_iter_next(iter, "&s", &capability))
        server.capabilities.emplace_back(capability);
    g_variant_iter_free(iter);
    return server;
}

}  // namespace kole::platform::gtk
