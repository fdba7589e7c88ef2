#include "platform/gtk/gtk_browser_keys.h"

#include "platform/gtk/glib_ptr.h"
#include "platform/gtk/gtk_error_page.h"
#include "platform/gtk/gtk_find_bar.h"

namespace kole::platform::gtk {

GtkBrowserKeys::GtkBrowserKeys(WebKitWebView* view, GtkErrorPage& error_page, GtkFindBar& find_bar)
    : m_view(view)
    , m_error_page(error_page)
    , m_find_bar(find_bar)
{
    // After WebKit's own handler: the web view first gives each key to the page and
    // stops it there; a key the page did not handle comes round once more and then
    // reaches this handler.
    g_signal_connect_after(m_view, "key-press-event", G_CALLBACK(on_key_press), this);
    // WebKit reports Alt+Left and Alt+Right as handled even when the page does nothing
    // with them, so those two are taken before the page sees them.
    g_signal_connect(m_view, "key-press-event", G_CALLBACK(on_history_key), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(on_history_button), this);
}

GtkBrowserKeys::~GtkBrowserKeys()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
}

gboolean GtkBrowserKeys::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self)
{
    return static_cast<GtkBrowserKeys*>(self)->handle(*event);
}

gboolean GtkBrowserKeys::on_history_key(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<GtkBrowserKeys*>(data);
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_MOD1_MASK)
        return FALSE;
    if (event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_KP_Left)
        webkit_web_view_go_back(self->m_view);
    else if (event->keyval == GDK_KEY_Right || event->keyval == GDK_KEY_KP_Right)
        webkit_web_view_go_forward(self->m_view);
    else
        return FALSE;
    return TRUE;
}

gboolean GtkBrowserKeys::on_history_button(GtkWidget*, GdkEventButton* event, gpointer data)
{
    // The side buttons of a mouse: 8 is back, 9 is forward.
    constexpr guint back_button = 8;
    constexpr guint forward_button = 9;
    auto* self = static_cast<GtkBrowserKeys*>(data);
    if (event->type != GDK_BUTTON_PRESS)
        return FALSE;
    if (event->button == back_button)
        webkit_web_view_go_back(self->m_view);
    else if (event->button == forward_button)
        webkit_web_view_go_forward(self->m_view);
    else
        return FALSE;
    return TRUE;
}

bool GtkBrowserKeys::handle(const GdkEventKey& event)
{
    const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl = modifiers == GDK_CONTROL_MASK;
    const bool ctrl_shift = modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    const guint key = gdk_keyval_to_lower(event.keyval);

    if ((key == GDK_KEY_F5 && !modifiers) || (key == GDK_KEY_r && ctrl))
        reload(false);
    else if ((key == GDK_KEY_F5 && (modifiers == GDK_SHIFT_MASK || ctrl)) || (key == GDK_KEY_r && ctrl_shift))
        reload(true);
    else if (key == GDK_KEY_f && ctrl)
        m_find_bar.open();
    else if (key == GDK_KEY_p && ctrl)
        print();
    else
        return false;
    return true;
}

void GtkBrowserKeys::reload(bool bypass_cache)
{
    // Reloading the error page means loading the page that failed.
    if (m_error_page.shown())
        m_error_page.retry_now();
    else if (bypass_cache)
        webkit_web_view_reload_bypass_cache(m_view);
    else
        webkit_web_view_reload(m_view);
}

void GtkBrowserKeys::print()
{
    auto operation = adopt(webkit_print_operation_new(m_view));
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
    webkit_print_operation_run_dialog(operation.get(), GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
}

}  // namespace kole::platform::gtk
