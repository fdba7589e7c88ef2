// The window's menus and the work its predefined menu items do.

#include "platform/gtk/gtk_menu.h"
#include "platform/gtk/gtk_monitors.h"
#include "platform/gtk/gtk_window.h"

#include <cmath>

namespace kole::platform::gtk {

// Packs the content at the end of the box with expand and fill, so it takes all the height a menu
// bar leaves.
void GtkShellWindow::set_content(GtkWidget* content)
{
    if (!m_box)
        return;
    gtk_box_pack_end(GTK_BOX(m_box), content, TRUE, TRUE, 0);
    m_content = content;
    // GLib writes null into m_content when the widget goes, so inner_size() and content() do not
    // see a dangling pointer. The registration holds the member's address, which is why
    // forget_children must undo it.
    g_object_add_weak_pointer(G_OBJECT(content), reinterpret_cast<gpointer*>(&m_content));
    g_signal_connect(content, "size-allocate", G_CALLBACK(on_content_allocated), this);
}

// Called from on_destroy and from the destructor. Each pointer is cleared once handled, so a
// repeated call is harmless.
void GtkShellWindow::forget_children()
{
    if (m_content) {
        g_signal_handlers_disconnect_by_data(m_content, this);
        g_object_remove_weak_pointer(G_OBJECT(m_content), reinterpret_cast<gpointer*>(&m_content));
        m_content = nullptr;
    }
    if (m_menu_accelerators) {
        // The group is detached while the window still exists, which is why on_destroy calls this
        // before it clears m_window.
        if (m_window)
            gtk_window_remove_accel_group(m_window, m_menu_accelerators);
        g_object_unref(m_menu_accelerators);
        m_menu_accelerators = nullptr;
    }
    m_menu_bar = nullptr;  // destroyed with the window
    // With the box gone, set_content does nothing and set_menu_bar returns an error.
    m_box = nullptr;
}

std::optional<Monitor> GtkShellWindow::current_monitor() const
{
    GdkWindow* native = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
    // A window that is not realized yet is on no monitor.
    if (!native)
        return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(native), native);
    return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
}

void GtkShellWindow::perform(WindowAction action, const std::string& product, const std::string& version)
{
    if (!m_window)
        return;
    switch (action) {
    case WindowAction::minimize:
        gtk_window_iconify(m_window);
        break;
    case WindowAction::toggle_maximize:
        // The toggles read the last state GTK reported, so they also follow changes the user made
        // through the window manager.
        set_maximized(!(m_state & GDK_WINDOW_STATE_MAXIMIZED));
        break;
    case WindowAction::toggle_fullscreen:
        if (m_state & GDK_WINDOW_STATE_FULLSCREEN)
            gtk_window_unfullscreen(m_window);
        else
            gtk_window_fullscreen(m_window);
        break;
    case WindowAction::close:
        // As the close button: the close request decides.
        gtk_window_close(m_window);
        break;
    case WindowAction::show_about:
        // The property list must end with a null pointer. The joined title is a temporary that
        // lives until the call returns.
        gtk_show_about_dialog(m_window, "program-name", product.c_str(), "version", version.c_str(), "title",
                              ("About " + product).c_str(), nullptr);
        break;
    }
}

// Replaces the whole menu bar: the old one goes first, and no entries at all means just removing
// it. An empty list still creates a bar, only without items.
Result<void> GtkShellWindow::set_menu_bar(std::optional<std::vector<MenuEntry>> entries, MenuActivated activated)
{
    if (!m_window || !m_box)
        return Error("the window is gone");
    if (m_menu_bar) {
        gtk_widget_destroy(m_menu_bar);
        m_menu_bar = nullptr;
    }
    if (m_menu_accelerators) {
        // The window holds its own reference to the group, so detaching and dropping ours are both
        // needed to free it.
        gtk_window_remove_accel_group(m_window, m_menu_accelerators);
        g_object_unref(m_menu_accelerators);
        m_menu_accelerators = nullptr;
    }
    if (!entries)
        return {};
    m_menu_accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(m_window, m_menu_accelerators);
    m_menu_bar = gtk_menu_bar_new();
    fill_menu(GTK_MENU_SHELL(m_menu_bar), *entries, m_menu_accelerators,
              std::make_shared<MenuActivated>(std::move(activated)));
    gtk_box_pack_start(GTK_BOX(m_box), m_menu_bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(m_box), m_menu_bar, 0);
    // New widgets start hidden, and the window may already be on screen.
    gtk_widget_show_all(m_menu_bar);
    return {};
}

// Opens a context menu at the given physical position, else at the pointer, else at the window's
// top left corner. It returns once the menu is open; the choice arrives later through the
// callback.
Result<void> GtkShellWindow::popup_menu(std::vector<MenuEntry> entries, std::optional<PhysicalPosition> at,
                                        MenuActivated activated)
{
    GdkWindow* native = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
    if (!native || !gtk_widget_get_mapped(GTK_WIDGET(m_window)))
        return Error("the window is not shown");
    const double scale = scale_factor();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkRectangle rect {0, 0, 1, 1};
    if (at) {
        // GDK wants logical pixels. Floor rounds the same way on both sides of zero: at scale 2,
        // 301 becomes 150 and -1 becomes -1, where a cast would give 0.
        rect.x = static_cast<int>(std::floor(at->x / scale));
        rect.y = static_cast<int>(std::floor(at->y / scale));
    } else if (pointer) {
        // Already in logical pixels relative to the window, so no scaling is needed.
        gdk_window_get_device_position(native, pointer, &rect.x, &rect.y, nullptr);
    }
    GtkWidget* menu = gtk_menu_new();
    fill_menu(GTK_MENU_SHELL(menu), entries, nullptr, std::make_shared<MenuActivated>(std::move(activated)));
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(m_window), nullptr);
    // The menu is closed before its item is activated: destroy it only afterwards.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         // The extra reference keeps the pointer valid until the idle callback has
                         // run, even if the menu is destroyed in between.
                         g_idle_add([](gpointer widget) -> gboolean {
                             gtk_widget_destroy(GTK_WIDGET(widget));
                             g_object_unref(widget);
                             return G_SOURCE_REMOVE;
                         }, g_object_ref(shell));
                     }), nullptr);
    // For a GtkMenu this shows the items but not the menu itself, which the visibility check below
    // relies on.
    gtk_widget_show_all(menu);
    // A page command is not an input event, but the menu needs one to take the pointer
    // and keyboard: hand it a press of the pointer on the window, timed now.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // Freeing the event drops a reference to its window, so it must be given one of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(native));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 3;
    trigger->button.x = rect.x;
    trigger->button.y = rect.y;
    if (pointer)
        gdk_event_set_device(trigger, pointer);
    gtk_menu_popup_at_rect(GTK_MENU(menu), native, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    // The popup call returns nothing, so visibility tells whether the menu opened. One that did
    // not open is destroyed here instead of waiting for "deactivate".
    if (!gtk_widget_get_visible(menu)) {
        gtk_widget_destroy(menu);
        return Error("the menu could not be shown");
    }
    return {};
}

}  // namespace kole::platform::gtk
