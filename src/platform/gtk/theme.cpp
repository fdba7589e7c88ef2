/*
 * Answers light or dark from a cached portal preference, and from GTK's settings while that cache
 * is empty. The first watcher starts an asynchronous chain: the session bus, then the signal
 * subscription and one Read call. The reply and later signals both end in take_color_scheme, which
 * replaces the cache and then runs the watchers. Until a watcher has been added and the reply is
 * in, system_theme_now therefore gives GTK's view.
 */
#include "platform/gtk/theme.h"

#include "platform/gtk/glib_ptr.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <map>
#include <optional>
#include <string_view>

namespace kole::platform::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";

// What the portal says, for the life of the process; read and followed on the main
// thread only.
struct PortalState {
    bool started = false;
    std::optional<Theme> preference;  // none until read, or when the portal has no preference
    std::map<unsigned, std::function<void()>> watchers;
    unsigned next_watcher = 1;
};

PortalState& portal()
{
    static PortalState state;
    return state;
}

// The colour scheme is a uint32 (0 no preference, 1 dark, 2 light), wrapped in one
// variant by ReadOne and SettingChanged and in two by the older Read.
void take_color_scheme(GVariant* value)
{
    // An own reference, so that each turn of the loop can drop the layer it leaves; `value` stays
    // the caller's. g_variant_get has already taken off one layer: Read's doubly wrapped 1 arrives
    // wrapped once and takes one turn, while a signal's value arrives bare and takes none.
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* unwrapped = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = unwrapped;
    }
    // Stays empty for 0, an unknown number or another type, which also clears an earlier
    // preference and leaves the choice to GTK.
    std::optional<Theme> preference;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
        const guint32 scheme = g_variant_get_uint32(inner);
        if (scheme == 1)
            preference = Theme::dark;
        else if (scheme == 2)
            preference = Theme::light;
    }
    g_variant_unref(inner);
    auto& state = portal();
    // Stored before the watchers run, so one that calls system_theme_now gets the new answer. The
    // old value is not compared, so watchers may be called with nothing changed.
    state.preference = preference;
    auto watchers = state.watchers;  // a watcher may unwatch
    for (auto& [id, changed] : watchers)
        changed();
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer)
{
    const char* name_space = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    // The subscription filters by namespace but not by key, so other appearance settings arrive
    // here too.
    if (std::string_view(name_space) == appearance_namespace && std::string_view(key) == color_scheme_key)
        take_color_scheme(value);
    // Unlike the two borrowed strings, the value is a reference of its own and is released whether
    // or not it was used.
    g_variant_unref(value);
}

void on_read(GObject* bus, GAsyncResult* result, gpointer)
{
    // No portal, or one without the setting: GTK's own settings decide.
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply)
        return;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    take_color_scheme(value);
    g_variant_unref(value);
    g_variant_unref(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer)
{
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return;
    // The connection and the subscription last as long as the process.
    g_dbus_connection_signal_subscribe(bus, portal_name, settings_interface, "SettingChanged", portal_path,
                                       appearance_namespace, G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr,
                                       nullptr);
    // Sent after subscribing, so a change made between the two is not missed. The flag keeps the
    // call from launching a portal that is not running; one that starts later can still be heard
    // through the subscription.
    g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "Read",
                           g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, on_read, nullptr);
}

Theme gtk_settings_theme()
{
    // Null when there is no default screen; light is the answer then.
    auto* settings = gtk_settings_get_default();
    if (!settings)
        return Theme::light;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name,
                 nullptr);
    GCharPtr name(theme_name);
    if (prefer_dark)
        return Theme::dark;
    std::string_view text = name ? name.get() : "";
    // Only the end of the name counts, in lower case: "Adwaita-dark" is dark, "Adwaita" and
    // "Dark-Blue" are light.
    return text.ends_with("-dark") || text.ends_with(":dark") ? Theme::dark : Theme::light;
}

}  // namespace

Theme system_theme_now()
{
    // Tests whether a preference exists, not which one: a stated light wins over GTK's dark
    // setting.
    if (auto preference = portal().preference)
        return *preference;
    return gtk_settings_theme();
}

unsigned watch_portal_color_scheme(std::function<void()> changed)
{
    auto& state = portal();
    if (!state.started) {
        // Set before the request and never reset, so the chain starts once per process even when
        // the bus cannot be reached.
        state.started = true;
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr);
    }
    // Ids count up from 1 and are not reused after an unwatch.
    const unsigned id = state.next_watcher++;
    state.watchers.emplace(id, std::move(changed));
    return id;
}

void unwatch_portal_color_scheme(unsigned id)
{
    // An unknown id is ignored. The portal subscription goes on without watchers, so the cached
    // preference stays current.
    portal().watchers.erase(id);
}

}  // namespace kole::platform::gtk
