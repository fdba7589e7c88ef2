#include "platform/gtk/notification_capabilities.h"

#include "platform/gtk/freedesktop_notifications.h"
#include "platform/gtk/glib_ptr.h"

namespace kole::platform::gtk {

std::optional<std::vector<std::string>> notification_server_capabilities(GDBusConnection* bus)
{
    GError* raw_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, freedesktop::notifications_name, freedesktop::notifications_path,
                                                  freedesktop::notifications_interface, "GetCapabilities", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                                  freedesktop::notify_timeout_ms, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!reply)
        return std::nullopt;
    std::vector<std::string> capabilities;
    GVariantIter* iter = nullptr;
    g_variant_get(reply.get(), "(as)", &iter);
    const gchar* capability = nullptr;
    while (g_variant_iter_next(iter, "&s", &capability))
        capabilities.emplace_back(capability);
    g_variant_iter_free(iter);
    return capabilities;
}

}  // namespace kole::platform::gtk
