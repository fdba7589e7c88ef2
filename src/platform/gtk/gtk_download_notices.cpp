/*
 * Turns the outcome of a download into a desktop notification. finished(), failed() and refused()
 * each build a text and pass it to notify(), which opens a session bus connection on first use and
 * calls the notification server without waiting for its answer. on_notified() later receives the
 * id the server gave and stores the folder under it, so that on_action_invoked() can open that
 * folder on a click. They share one reference-counted Shared, which a reply may still need after
 * GtkDownloadNotices is gone.
 */
#include "platform/gtk/gtk_download_notices.h"

#include "config/identity.h"
#include "platform/gtk/freedesktop_notifications.h"
#include "platform/gtk/glib_ptr.h"
#include "window/download_name.h"

#include <map>

namespace kole::platform::gtk {

namespace {

using freedesktop::notifications_interface;
using freedesktop::notifications_name;
using freedesktop::notifications_path;
using freedesktop::notify_timeout_ms;

}  // namespace

// Lives as long as a call to the notification server is outstanding, which may be
// longer than the web view: each call and the signal subscription hold a reference.
struct GtkDownloadNotices::Shared {
    // One for the GtkDownloadNotices that made it; notify() adds one per call and on_notified()
    // gives it back.
    int references = 1;
    // True once a connection was attempted, even if that failed; bus tells whether there is one.
    bool connected = false;
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    // Notification id → the folder its default action opens.
    std::map<guint32, std::string> folders;

    void release()
    {
        if (--references > 0)
            return;
        // Unsubscribing needs the connection, so it comes before our reference to it is dropped.
        if (bus && subscription)
            g_dbus_connection_signal_unsubscribe(bus, subscription);
        if (bus)
            g_object_unref(bus);
        delete this;
    }
};

namespace {

using Shared = GtkDownloadNotices::Shared;

// Travels with one Notify call: notify() allocates it and on_notified() deletes it, after a failed
// call too.
struct Pending {
    Shared* shared;
    std::string folder;
};

void on_action_invoked(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                       gpointer data)
{
    auto* shared = static_cast<Shared*>(data);
    guint32 id = 0;
    const char* action = nullptr;
    // The & borrows the string from parameters, so action is not freed here.
    g_variant_get(parameters, "(u&s)", &id, &action);
    // The subscription filters by no id, so an id without a stored folder is ignored.
    auto found = shared->folders.find(id);
    if (found == shared->folders.end() || g_strcmp0(action, "default") != 0)
        return;
    GCharPtr uri(g_filename_to_uri(found->second.c_str(), nullptr, nullptr));
    if (uri)
        g_app_info_launch_default_for_uri_async(uri.get(), nullptr, nullptr, nullptr, nullptr);
}

void on_notified(GObject* bus, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<Pending*>(data);
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    // Null when the call failed or timed out; the reference and pending are still given up below.
    if (reply) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        // Notices of failed and refused downloads carry no folder and get no entry.
        if (!pending->folder.empty())
            pending->shared->folders[id] = pending->folder;
        g_variant_unref(reply);
    }
    pending->shared->release();
    delete pending;
}

// A bus of our own, so that the bus going away never ends the program (the shared
// connection exits on close). Opened with the first notice, so that a run without
// downloads costs no connection.
void connect(Shared* shared)
{
    // Set before the attempt, so a failed one is not repeated: later notices find bus null and are
    // dropped in notify().
    shared->connected = true;
    GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!address)
        return;
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                   | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    shared->bus = g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr, nullptr);
    if (!shared->bus)
        return;
    shared->subscription = g_dbus_connection_signal_subscribe(
        shared->bus, notifications_name, notifications_interface, "ActionInvoked", notifications_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_action_invoked, shared, nullptr);
}

void notify(Shared* shared, const window::DownloadNotice& notice, const std::string& folder)
{
    if (!shared->connected)
        connect(shared);
    if (!shared->bus)
        return;  // no session bus: the download still happened, unannounced
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (!folder.empty()) {
        // Actions are pairs of key and label; the key is what on_action_invoked() compares.
        g_variant_builder_add(&actions, "s", "default");
        g_variant_builder_add(&actions, "s", "Show in folder");
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(config::identifier.data()));
    g_variant_builder_add(&hints, "{sv}", "category",
                          g_variant_new_string(folder.empty() ? "transfer.error" : "transfer.complete"));
    const std::string product(config::product_name);
    // D-Bus strings must be valid UTF-8, which a file name on disk need not be.
    GCharPtr summary(g_utf8_make_valid(notice.summary.c_str(), -1));
    GCharPtr body(g_utf8_make_valid(notice.body.c_str(), -1));
    // Taken before the call goes out, so that Shared outlives the reply even if its owner is
    // destroyed meanwhile.
    ++shared->references;
    g_dbus_connection_call(shared->bus, notifications_name, notifications_path, notifications_interface, "Notify",
                           g_variant_new("(susss@as@a{sv}i)", product.c_str(), 0u, "folder-download", summary.get(),
                                         body.get(), g_variant_builder_end(&actions), g_variant_builder_end(&hints),
                                         -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, notify_timeout_ms, nullptr, on_notified,
                           new Pending {shared, folder});
}

}  // namespace

GtkDownloadNotices::GtkDownloadNotices()
    : m_shared(new Shared)
{
}

GtkDownloadNotices::~GtkDownloadNotices()
{
    // Gives up the owner's reference only: with two calls outstanding the count falls from 3 to 2,
    // and the last reply deletes Shared.
    m_shared->release();
}

void GtkDownloadNotices::finished(const std::filesystem::path& saved)
{
    notify(m_shared, window::download_finished_notice(config::product_name, saved), saved.parent_path().string());
}

void GtkDownloadNotices::failed(const std::string& file_name, const std::string& reason)
{
    // The empty folder makes notify() leave out the action and choose the transfer.error category.
    notify(m_shared, window::download_failed_notice(config::product_name, file_name, reason), {});
}

void GtkDownloadNotices::refused(const std::string& file_name)
{
    notify(m_shared, window::download_refused_notice(config::product_name, file_name), {});
}

}  // namespace kole::platform::gtk
