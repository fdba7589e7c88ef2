#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kole::platform::gtk {

class GtkErrorPage;
class GtkFindBar;

// The browser's own keys: F5 and Ctrl+R reload (Ctrl+Shift+R and Shift+F5 without
// the cache), Ctrl+F opens the find bar and Ctrl+P the print dialog: keys the page
// left unhandled only, so one whose keydown the page cancelled stays with the page.
// Alt+Left and Alt+Right, and the mouse's back and forward buttons, go back and
// forward. Zoom and developer tools have no keys.
class GtkBrowserKeys {
public:
    GtkBrowserKeys(WebKitWebView* view, GtkErrorPage& error_page, GtkFindBar& find_bar);
    ~GtkBrowserKeys();
    GtkBrowserKeys(const GtkBrowserKeys&) = delete;
    GtkBrowserKeys& operator=(const GtkBrowserKeys&) = delete;

private:
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_history_key(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_history_button(GtkWidget*, GdkEventButton* event, gpointer self);

    bool handle(const GdkEventKey& event);
    void reload(bool bypass_cache);
    void print();

    WebKitWebView* m_view;
    GtkErrorPage& m_error_page;
    GtkFindBar& m_find_bar;
};

}  // namespace kole::platform::gtk
