#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kole::platform::gtk {

// The find bar: a small popover at the web view's top right with a search field,
// the number of matches and buttons for the previous and next match. Enter finds
// the next match, Shift+Enter the previous one, Escape closes the bar.
class GtkFindBar {
public:
    explicit GtkFindBar(WebKitWebView* view);
    ~GtkFindBar();
    GtkFindBar(const GtkFindBar&) = delete;
    GtkFindBar& operator=(const GtkFindBar&) = delete;

    void open();
    void close();

private:
    static void on_search_changed(GtkSearchEntry*, gpointer self);
    static gboolean on_entry_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_next(GtkWidget*, gpointer self);
    static void on_previous(GtkWidget*, gpointer self);
    static void on_stop(GtkWidget*, gpointer self);
    static void on_closed(GtkPopover*, gpointer self);
    static void on_counted(WebKitFindController*, guint count, gpointer self);
    static void on_not_found(WebKitFindController*, gpointer self);

    void search();
    void show_count(unsigned count);

    WebKitWebView* m_view;
    WebKitFindController* m_finder;
    GtkWidget* m_popover;
    GtkWidget* m_entry;
    GtkWidget* m_count;
};

}  // namespace kole::platform::gtk
