// One running copy per profile on the session bus: the first start owns the instance
// name and answers org.freedesktop.Application.Activate on its object; a later start
// finds the name taken, calls Activate with its startup tokens and ends.

#include "platform/gtk/glib_ptr.h"
#include "platform/platform.h"
#include "window/single_instance.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace kole::platform {

namespace {

using gtk::GErrorPtr;
using gtk::GObjectPtr;
using gtk::GVariantPtr;

constexpr const char* application_interface = "org.freedesktop.Application";
constexpr const char* introspection = "<node>"
                                      "<interface name='org.freedesktop.Application'>"
                                      "<method name='Activate'>"
                                      "<arg type='a{sv}' name='platform_data' direction='in'/>"
                                      "</method>"
                                      "</interface>"
                                      "</node>";
// The platform data keys of Activate that carry the tokens.
constexpr const char* activation_token_key = "activation-token";
constexpr const char* startup_id_key = "desktop-startup-id";
// RequestName: fail rather than wait in line; the reply says who has it now.
constexpr guint32 do_not_queue = 4;
constexpr guint32 primary_owner = 1;
// A running copy still starting answers once its loop runs; past this the later
// start gives up and runs on its own.
constexpr int handover_timeout_ms = 4000;

std::string environment_text(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

window::WindowSystem running_window_system()
{
    return GDK_IS_X11_DISPLAY(gdk_display_get_default()) ? window::WindowSystem::x11 : window::WindowSystem::wayland;
}

std::string platform_data_text(GVariant* platform_data, const char* key)
{
    const char* value = nullptr;
    if (g_variant_lookup(platform_data, key, "&s", &value) && value)
        return value;
    return "";
}

class BusInstanceClaim : public InstanceClaim {
public:
    BusInstanceClaim(GDBusConnection* bus, std::function<void(std::string)> on_activated)
        : m_bus(GObjectPtr<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus))))
        , m_on_activated(std::move(on_activated))
    {
    }

    ~BusInstanceClaim() override
    {
        if (m_registration)
            g_dbus_connection_unregister_object(m_bus.get(), m_registration);
    }

    // Registered before the name is asked for, so that nobody who sees us as the
    // owner finds the object missing.
    bool register_object(const std::string& path)
    {
        static const GDBusInterfaceVTable vtable {&BusInstanceClaim::on_method_call, nullptr, nullptr, {}};
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        if (!node)
            return false;
        m_registration = g_dbus_connection_register_object(m_bus.get(), path.c_str(), node->interfaces[0], &vtable,
                                                           this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        return m_registration != 0;
    }

private:
    static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                               const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer data)
    {
        if (g_strcmp0(interface, application_interface) != 0 || g_strcmp0(method, "Activate") != 0) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                                  "no method %s", method);
            return;
        }
        GVariantPtr platform_data(g_variant_get_child_value(parameters, 0));
        window::StartupTokens tokens {platform_data_text(platform_data.get(), activation_token_key),
                                      platform_data_text(platform_data.get(), startup_id_key)};
        // Answer first: the later start only waits to know it was heard.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        static_cast<BusInstanceClaim*>(data)->m_on_activated(window::token_for(tokens, running_window_system()));
    }

    GObjectPtr<GDBusConnection> m_bus;
    std::function<void(std::string)> m_on_activated;
    guint m_registration = 0;
};

// Asks the name's owner to bring its window forward, passing this start's tokens.
Result<void> hand_over(GDBusConnection* bus, const std::string& name, const std::string& path)
{
    GVariantBuilder platform_data;
    g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
    for (auto [key, variable] : {std::pair {activation_token_key, "XDG_ACTIVATION_TOKEN"},
                                 std::pair {startup_id_key, "DESKTOP_STARTUP_ID"}}) {
        const auto value = environment_text(variable);
        if (!value.empty() && g_utf8_validate(value.c_str(), -1, nullptr))
            g_variant_builder_add(&platform_data, "{sv}", key, g_variant_new_string(value.c_str()));
    }
    GError* raw_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), application_interface, "Activate",
                                                  g_variant_new("(a{sv})", &platform_data), nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, handover_timeout_ms, nullptr,
                                                  &raw_error));
    GErrorPtr error(raw_error);
    if (!reply)
        return Error(std::string("the running copy did not answer: ") + error->message);
    return {};
}

}  // namespace

InstanceOutcome claim_instance(const std::string& name, std::function<void(std::string)> on_activated)
{
    GError* raw_error = nullptr;
    // The shared connection: the theme watcher uses it later, so it costs nothing more.
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!bus)
        return InstanceUnclaimed {std::string("no session bus: ") + error->message};

    const auto path = window::instance_object_path(name);
    auto claim = std::make_unique<BusInstanceClaim>(bus.get(), std::move(on_activated));
    if (!claim->register_object(path))
        return InstanceUnclaimed {"the instance object could not be registered"};

    raw_error = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name.c_str(), do_not_queue),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                  &raw_error));
    error.reset(raw_error);
    if (!reply)
        return InstanceUnclaimed {std::string("the bus refused the instance name: ") + error->message};
    guint32 answer = 0;
    g_variant_get(reply.get(), "(u)", &answer);
    if (answer == primary_owner)
        return std::unique_ptr<InstanceClaim>(std::move(claim));

    claim.reset();
    if (auto handed = hand_over(bus.get(), name, path); !handed)
        return InstanceUnclaimed {handed.error().message()};
    return InstanceHandedOver {};
}

}  // namespace kole::platform
