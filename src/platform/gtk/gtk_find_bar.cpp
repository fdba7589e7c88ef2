/*
 * Runs text search in a web view from a popover whose entry, buttons and keys all drive WebKit's
 * find controller. Typing or opening the bar starts a search and a separate count; the controller
 * answers later through signals, which write the label. Closing goes through the popover's closed
 * signal, which ends the search and gives the focus back to the page. The controller belongs to
 * the view, so the view must still be alive when the destructor runs.
 */
#include "platform/gtk/gtk_find_bar.h"

#include "window/find_text.h"

#include <string>

// The find bar logs each count under its own domain, so that G_MESSAGES_DEBUG=kole-find
// shows what a person sees in the bar (GLib writes debug messages to standard output).
#undef G_LOG_DOMAIN
#define G_LOG_DOMAIN "kole-find"

namespace kole::platform::gtk {

namespace {

// Shared by the count and the search, so that the number shown fits the matches stepped through.
// With wrap-around, going on from the last match leads to the first.
constexpr auto find_options = static_cast<guint32>(WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE
                                                   | WEBKIT_FIND_OPTIONS_WRAP_AROUND);
constexpr guint max_counted_matches = 1000;

GtkWidget* icon_button(const char* icon, const char* tooltip)
{
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    // Keeps the focus in the entry when a button is clicked, so Enter and further typing still
    // work there.
    gtk_widget_set_focus_on_click(button, FALSE);
    return button;
}

}  // namespace

GtkFindBar::GtkFindBar(WebKitWebView* view)
    : m_view(view)
    , m_finder(webkit_web_view_get_find_controller(view))
{
    m_popover = gtk_popover_new(GTK_WIDGET(view));
    // A modal popover would grab input and close on a click outside it; this one lets the person
    // use the page while the bar is open.
    gtk_popover_set_modal(GTK_POPOVER(m_popover), FALSE);
    gtk_popover_set_position(GTK_POPOVER(m_popover), GTK_POS_BOTTOM);
    // Turns the floating reference into one this object owns, so m_popover stays a valid pointer
    // until the destructor drops it, even if GTK destroys the widget earlier.
    g_object_ref_sink(m_popover);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(row), 4);
    m_entry = gtk_search_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(m_entry), 24);
    m_count = gtk_label_new("");
    gtk_label_set_width_chars(GTK_LABEL(m_count), 11);
    GtkWidget* previous = icon_button("go-up-symbolic", "Previous match (Shift+Enter)");
    GtkWidget* next = icon_button("go-down-symbolic", "Next match (Enter)");
    GtkWidget* close = icon_button("window-close-symbolic", "Close (Escape)");
    for (GtkWidget* child : {m_entry, m_count, previous, next, close})
        gtk_box_pack_start(GTK_BOX(row), child, FALSE, FALSE, 0);
    // Shows the contents only; the popover itself stays hidden until open().
    gtk_widget_show_all(row);
    gtk_container_add(GTK_CONTAINER(m_popover), row);

    g_signal_connect(m_entry, "search-changed", G_CALLBACK(on_search_changed), this);
    g_signal_connect(m_entry, "key-press-event", G_CALLBACK(on_entry_key), this);
    g_signal_connect(m_entry, "next-match", G_CALLBACK(on_next), this);
    g_signal_connect(m_entry, "previous-match", G_CALLBACK(on_previous), this);
    g_signal_connect(m_entry, "stop-search", G_CALLBACK(on_stop), this);
    g_signal_connect(next, "clicked", G_CALLBACK(on_next), this);
    g_signal_connect(previous, "clicked", G_CALLBACK(on_previous), this);
    g_signal_connect(close, "clicked", G_CALLBACK(on_stop), this);
    g_signal_connect(m_popover, "closed", G_CALLBACK(on_closed), this);
    g_signal_connect(m_finder, "counted-matches", G_CALLBACK(on_counted), this);
    g_signal_connect(m_finder, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

// Handlers go first, so that tearing down the popover cannot call on_closed() on an object that is
// being destroyed.
GtkFindBar::~GtkFindBar()
{
    g_signal_handlers_disconnect_by_data(m_finder, this);
    g_signal_handlers_disconnect_by_data(m_popover, this);
    g_signal_handlers_disconnect_by_data(m_entry, this);
    gtk_widget_destroy(m_popover);
    g_object_unref(m_popover);
}

void GtkFindBar::open()
{
    // At the top right corner, like a browser's find bar.
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(m_view), &area);
    // A one-pixel target on the view's top edge: in a view 1000 wide it lies at x = 810, and the
    // popover opens below it. Worked out at each opening, as the view may have been resized.
    const GdkRectangle corner {area.width - 190, 0, 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(m_popover), &corner);
    gtk_popover_popup(GTK_POPOVER(m_popover));
    gtk_widget_grab_focus(m_entry);
    gtk_editable_select_region(GTK_EDITABLE(m_entry), 0, -1);
    // Closing ended the last search, so text left in the entry has to be searched for again; it is
    // selected so that typing replaces it.
    search();
}

void GtkFindBar::close()
{
    gtk_popover_popdown(GTK_POPOVER(m_popover));
}

void GtkFindBar::search()
{
    const char* text = gtk_entry_get_text(GTK_ENTRY(m_entry));
    if (!text || !*text) {
        // No count is asked for on empty text, so nothing would update the label later; it is
        // cleared here.
        webkit_find_controller_search_finish(m_finder);
        gtk_label_set_text(GTK_LABEL(m_count), "");
        return;
    }
    webkit_find_controller_count_matches(m_finder, text, find_options, max_counted_matches);
    webkit_find_controller_search(m_finder, text, find_options, max_counted_matches);
}

void GtkFindBar::show_count(unsigned count)
{
    const std::string text = window::match_count_text(count);
    gtk_label_set_text(GTK_LABEL(m_count), text.c_str());
    g_debug("%s for \"%s\"", text.c_str(), gtk_entry_get_text(GTK_ENTRY(m_entry)));
}

void GtkFindBar::on_search_changed(GtkSearchEntry*, gpointer self)
{
    static_cast<GtkFindBar*>(self)->search();
}

gboolean GtkFindBar::on_entry_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<GtkFindBar*>(data);
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter)
        return FALSE;
    if (event->state & GDK_SHIFT_MASK)
        webkit_find_controller_search_previous(self->m_finder);
    else
        webkit_find_controller_search_next(self->m_finder);
    // TRUE keeps the entry from handling Enter as well; other keys got FALSE above and reach the
    // entry as usual.
    return TRUE;
}

void GtkFindBar::on_next(GtkWidget*, gpointer self)
{
    webkit_find_controller_search_next(static_cast<GtkFindBar*>(self)->m_finder);
}

void GtkFindBar::on_previous(GtkWidget*, gpointer self)
{
    webkit_find_controller_search_previous(static_cast<GtkFindBar*>(self)->m_finder);
}

void GtkFindBar::on_stop(GtkWidget*, gpointer self)
{
    static_cast<GtkFindBar*>(self)->close();
}

// Runs however the popover was closed, which is why the clean-up is here and not in close().
void GtkFindBar::on_closed(GtkPopover*, gpointer data)
{
    auto* self = static_cast<GtkFindBar*>(data);
    webkit_find_controller_search_finish(self->m_finder);
    gtk_widget_grab_focus(GTK_WIDGET(self->m_view));
}

void GtkFindBar::on_counted(WebKitFindController*, guint count, gpointer self)
{
    static_cast<GtkFindBar*>(self)->show_count(count);
}

void GtkFindBar::on_not_found(WebKitFindController*, gpointer self)
{
    static_cast<GtkFindBar*>(self)->show_count(0);
}

}  // namespace kole::platform::gtk
