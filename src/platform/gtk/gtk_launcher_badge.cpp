/*
 * Tells docks about the badge with a D-Bus signal, which has no reply. set() compares the badge
 * with the last one sent, builds the signal's properties and records the badge once the signal is
 * queued. When there is no bus the record stays as it was, so the same badge is tried again on the
 * next call.
 */
#include "platform/gtk/gtk_launcher_badge.h"

#include "config/identity.h"
#include "platform/gtk/glib_ptr.h"

#include <gio/gio.h>

#include <string>

namespace kole::platform::gtk {

namespace {

constexpr const char* entry_interface = "com.canonical.Unity.LauncherEntry";
constexpr const char* entry_path = "/co/lumeqra/crm/LauncherEntry";

// A count shows as a number; a plain mark, which the entry has no form for, asks for
// attention instead.
GVariant* update_of(const AppBadge& badge)
{
    const std::string app_uri = "application://" + std::string(config::identifier) + ".desktop";
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    const bool counted = badge.kind == AppBadge::Kind::count;
    // A count of 5 gives count 5, visible and not urgent; a mark gives 0, hidden and urgent; any
    // other kind gives 0, hidden and not urgent.
    g_variant_builder_add(&properties, "{sv}", "count",
                          g_variant_new_int64(counted ? static_cast<gint64>(badge.count) : 0));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(counted));
    g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(badge.kind == AppBadge::Kind::mark));
    return g_variant_new("(sa{sv})", app_uri.c_str(), &properties);
}

// The bus, or null when there is none; no badge is then shown.
GObjectPtr<GDBusConnection> session_bus()
{
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    return GObjectPtr<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

}  // namespace

void LauncherBadge::set(const AppBadge& badge)
{
    if (badge == m_shown)
        return;
    auto bus = session_bus();
    if (!bus)
        return;
    if (g_dbus_connection_emit_signal(bus.get(), nullptr, entry_path, entry_interface, "Update", update_of(badge),
                                      nullptr))
        m_shown = badge;
}

void LauncherBadge::clear()
{
    if (m_shown.kind == AppBadge::Kind::none)
        return;
    set({});
    // Emitting only queues the signal, and a process that ends right away could lose it, so this
    // blocks until it is written out.
    if (auto bus = session_bus())
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

}  // namespace kole::platform::gtk
