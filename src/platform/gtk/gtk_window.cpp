/*
 * Wraps a top-level GTK window and turns its signals into WindowEvent reports. The factory applies
 * the configuration, adds a vertical box for the children and connects the signals before it
 * maximizes or shows the window. Signals arrive in static handlers that get the wrapper as user
 * data, refresh the cached state and pass events to report(). GTK measures in logical pixels, so
 * sizes and positions are multiplied by the scale factor on the way out. Either side may go first:
 * a null m_window means the GTK window is gone, and getters and commands test for it before
 * calling GTK.
 */
#include "platform/gtk/gtk_window.h"

#include "platform/gtk/glib_ptr.h"
#include "platform/gtk/theme.h"

#include <cmath>

namespace kole::platform::gtk {

Result<std::unique_ptr<GtkShellWindow>> GtkShellWindow::create(const config::WindowConfig& config,
                                                                 WindowCallbacks callbacks)
{
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (!window)
        return Error("failed to create the window");
    // Owned by us from here on; GTK keeps its own reference while it is shown.
    g_object_ref_sink(window);

    gtk_window_set_title(window, config.title.c_str());
    // Rounds to the nearest pixel: 799.6 becomes 800, where a plain cast would give 799.
    gtk_window_set_default_size(window, static_cast<int>(std::lround(config.width)),
                                static_cast<int>(std::lround(config.height)));
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    // This only asks the window manager to leave out the close button; on_delete is what refuses
    // the close.
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus);
    // A position needs both coordinates and wins over centring. With x set, y missing and center
    // on, the window is centred.
    if (config.x && config.y)
        gtk_window_move(window, static_cast<int>(*config.x), static_cast<int>(*config.y));
    else if (config.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (config.min_width || config.min_height || config.max_width || config.max_height) {
        GdkGeometry geometry {};
        int hints = 0;
        // One given side is enough to set the hint, so the other needs a neutral value: a minimum
        // width of 400 alone gives 400 by 0.
        if (config.min_width || config.min_height) {
            geometry.min_width = static_cast<int>(config.min_width.value_or(0));
            geometry.min_height = static_cast<int>(config.min_height.value_or(0));
            hints |= GDK_HINT_MIN_SIZE;
        }
        // The neutral value for a missing maximum is G_MAXSHORT: a maximum width of 800 alone
        // gives 800 by 32767.
        if (config.max_width || config.max_height) {
            geometry.max_width = static_cast<int>(config.max_width.value_or(G_MAXSHORT));
            geometry.max_height = static_cast<int>(config.max_height.value_or(G_MAXSHORT));
            hints |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
    }

    std::unique_ptr<GtkShellWindow> shell(new GtkShellWindow(window, config, std::move(callbacks)));
    shell->m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), shell->m_box);
    gtk_widget_show(shell->m_box);
    // Connected before the window is maximized, made fullscreen or shown, so that the resulting
    // state events reach on_window_state and m_state starts out right.
    shell->connect_signals();
    if (config.maximized)
        gtk_window_maximize(window);
    if (config.fullscreen)
        gtk_window_fullscreen(window);
    if (config.visible)
        gtk_widget_show(GTK_WIDGET(window));
    return shell;
}

// Keeps the maximizable, minimizable and closable flags because state() answers from them. A theme
// configured as dark is taken as it is; any other setting starts from the current system theme,
// the value on_theme_changed compares with.
GtkShellWindow::GtkShellWindow(GtkWindow* window, const config::WindowConfig& config, WindowCallbacks callbacks)
    : m_window(window)
    , m_callbacks(std::move(callbacks))
    , m_maximizable(config.maximizable)
    , m_minimizable(config.minimizable)
    , m_closable(config.closable)
    , m_theme(config.theme == config::Theme::dark ? Theme::dark : system_theme_now())
{
}

// Handles the case where the wrapper goes before the GTK window. If on_destroy has already run,
// m_window is null and there is nothing left to release.
GtkShellWindow::~GtkShellWindow()
{
    // GLib holds the address of m_content as a weak pointer, so it must be unregistered before
    // this object's memory goes.
    forget_children();
    if (!m_window)
        return;
    disconnect_theme_watch();
    // Disconnecting before the destroy keeps on_destroy from running on a wrapper that is being
    // destructed, so no destroyed event is reported on this path.
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(GTK_WIDGET(m_window));
    g_object_unref(m_window);
}

// The handlers receive a raw pointer to this object, so each connection must be undone before the
// wrapper goes.
void GtkShellWindow::connect_signals()
{
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_window, "notify::scale-factor", G_CALLBACK(on_scale_changed), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    // The settings object is shared by the whole process and outlives the window. Its handler ids
    // are kept so that disconnect_theme_watch can remove them one by one.
    auto* settings = gtk_settings_get_default();
    m_theme_handlers[0] = g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_changed), this);
    m_theme_handlers[1] = g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                                           G_CALLBACK(on_theme_changed), this);
    m_portal_watch = watch_portal_color_scheme([this] { on_theme_changed(nullptr, nullptr, this); });
}

// Zeroes each id after use, so a second call does nothing.
void GtkShellWindow::disconnect_theme_watch()
{
    auto* settings = gtk_settings_get_default();
    for (auto& handler : m_theme_handlers) {
        if (handler)
            g_signal_handler_disconnect(settings, handler);
        handler = 0;
    }
    if (m_portal_watch)
        unwatch_portal_color_scheme(m_portal_watch);
    m_portal_watch = 0;
}

void GtkShellWindow::report(const WindowEvent& event)
{
    if (m_callbacks.on_event)
        m_callbacks.on_event(event);
}

// Decides whether a close request goes through. A window that is not closable refuses without
// asking the callback; with no callback set, the close is allowed.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    if (!window->m_closable)
        return TRUE;
    bool keep_open = window->m_callbacks.on_close_requested
        && window->m_callbacks.on_close_requested() == CloseDecision::keep_open;
    return keep_open ? TRUE : FALSE;  // FALSE lets GTK destroy the window
}

// Runs when GTK destroys the window, whether after an accepted close request or through destroy().
// It detaches everything that points at the wrapper, then reports.
void GtkShellWindow::on_destroy(GtkWidget*, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    // A local copy, since m_window is cleared below and the wrapper itself may be gone by the time
    // the reference is dropped.
    auto* native = window->m_window;
    window->disconnect_theme_watch();
    g_signal_handlers_disconnect_by_data(native, window);
    window->forget_children();
    window->m_badge.clear();
    // Cleared before the report, so a callback that queries the window gets the fallbacks, such as
    // an empty title and a scale of 1.0, and a nested destroy() does nothing.
    window->m_window = nullptr;
    window->report({WindowEvent::Kind::destroyed});
    // Last: the report may release this wrapper.
    g_object_unref(native);
}

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    // With content, its new allocation comes later and reports the size then.
    window->report_size_if_changed();
    auto position = window->outer_position();
    // Configure events also come for size changes, so a move is reported only when the outer
    // position differs from the last one.
    if (position.x != window->m_last_position.x || position.y != window->m_last_position.y) {
        window->m_last_position = position;
        WindowEvent event {WindowEvent::Kind::moved};
        event.position = position;
        window->report(event);
    }
    return FALSE;
}

void GtkShellWindow::on_content_allocated(GtkWidget*, GdkRectangle*, gpointer self)
{
    static_cast<GtkShellWindow*>(self)->report_size_if_changed();
}

// Shared by the configure and allocation handlers; comparing with m_last_size keeps them from
// reporting the same size twice. While the window is minimized nothing is recorded, so a size that
// still differs after restoring is reported by the next call.
void GtkShellWindow::report_size_if_changed()
{
    auto size = inner_size();
    if ((size.width == m_last_size.width && size.height == m_last_size.height) || (m_state & GDK_WINDOW_STATE_ICONIFIED))
        return;
    m_last_size = size;
    WindowEvent event {WindowEvent::Kind::resized};
    event.size = size;
    report(event);
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<GtkShellWindow*>(self)->report({WindowEvent::Kind::focused});
    // FALSE lets GTK's own focus handling run as well.
    return FALSE;
}

gboolean GtkShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<GtkShellWindow*>(self)->report({WindowEvent::Kind::blurred});
    return FALSE;
}

void GtkShellWindow::on_scale_changed(GObject*, GParamSpec*, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    WindowEvent event {WindowEvent::Kind::scale_changed};
    event.scale_factor = window->scale_factor();
    // The physical size changes with the scale even if the layout does not: 800 logical pixels are
    // 800 at scale 1 and 1600 at scale 2.
    event.size = window->inner_size();
    window->report(event);
}

// Serves both settings signals and the portal watch, so one switch of theme can arrive several
// times; only a real difference is reported.
void GtkShellWindow::on_theme_changed(GObject*, GParamSpec*, gpointer self)
{
    auto* window = static_cast<GtkShellWindow*>(self);
    Theme theme = system_theme_now();
    if (theme == window->m_theme)
        return;
    window->m_theme = theme;
    WindowEvent event {WindowEvent::Kind::theme_changed};
    event.theme = theme;
    window->report(event);
}

gboolean GtkShellWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
    // The event carries the full set of flags, not just the changed ones, so it can replace the
    // old value.
    static_cast<GtkShellWindow*>(self)->m_state = event->new_window_state;
    return FALSE;
}

void GtkShellWindow::set_icon(const Icon& icon)
{
    // Four bytes per pixel: a 32 by 32 icon needs 4096 bytes, and a shorter buffer would be read
    // past its end. The cast widens the product before it can overflow.
    if (!m_window || icon.rgba.size() < std::size_t(icon.width) * icon.height * 4)
        return;
    // The pixels are borrowed from read-only data, so the pixbuf need not copy them.
    auto pixbuf = adopt(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                 static_cast<int>(icon.width * 4), nullptr, nullptr));
    gtk_window_set_icon(m_window, pixbuf.get());
}

std::string GtkShellWindow::title() const
{
    // GTK returns null for a window without a title, and a std::string cannot be built from null.
    const char* title = m_window ? gtk_window_get_title(m_window) : nullptr;
    return title ? title : "";
}

double GtkShellWindow::scale_factor() const
{
    return m_window ? gtk_widget_get_scale_factor(GTK_WIDGET(m_window)) : 1.0;
}

PhysicalPosition GtkShellWindow::inner_position() const
{
    // There is no GdkWindow until the widget is realized, so an earlier call gets a default
    // position.
    if (!m_window || !gtk_widget_get_window(GTK_WIDGET(m_window)))
        return {};
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(m_window)), &x, &y);
    const double scale = scale_factor();
    return {static_cast<std::int32_t>(x * scale), static_cast<std::int32_t>(y * scale)};
}

PhysicalPosition GtkShellWindow::outer_position() const
{
    if (!m_window || !gtk_widget_get_window(GTK_WIDGET(m_window)))
        return {};
    GdkRectangle frame {};
    // The frame extents include the window manager's borders and title bar, unlike the origin used
    // by inner_position.
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(m_window)), &frame);
    const double scale = scale_factor();
    return {static_cast<std::int32_t>(frame.x * scale), static_cast<std::int32_t>(frame.y * scale)};
}

PhysicalSize GtkShellWindow::inner_size() const
{
    if (!m_window)
        return {};
    int width = 0, height = 0;
    // The client area is the web view's: a menu bar above it is outside, as on Windows.
    if (m_content && gtk_widget_get_mapped(m_content)) {
        width = gtk_widget_get_allocated_width(m_content);
        height = gtk_widget_get_allocated_height(m_content);
    } else {
        gtk_window_get_size(m_window, &width, &height);
    }
    const double scale = scale_factor();
    // Clamped because a negative value must not be converted to an unsigned one.
    return {static_cast<std::uint32_t>(std::max(0, width) * scale),
            static_cast<std::uint32_t>(std::max(0, height) * scale)};
}

PhysicalSize GtkShellWindow::outer_size() const
{
    // The frame is unknown before the window is realized; the inner size is the closest answer.
    if (!m_window || !gtk_widget_get_window(GTK_WIDGET(m_window)))
        return inner_size();
    GdkRectangle frame {};
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(m_window)), &frame);
    const double scale = scale_factor();
    return {static_cast<std::uint32_t>(std::max(0, frame.width) * scale),
            static_cast<std::uint32_t>(std::max(0, frame.height) * scale)};
}

WindowState GtkShellWindow::state() const
{
    WindowState state;
    if (!m_window)
        return state;
    // These flags come from the last window-state event, so they show what the window manager did
    // rather than what was asked for.
    state.fullscreen = m_state & GDK_WINDOW_STATE_FULLSCREEN;
    state.minimized = m_state & GDK_WINDOW_STATE_ICONIFIED;
    state.maximized = m_state & GDK_WINDOW_STATE_MAXIMIZED;
    state.focused = gtk_window_is_active(m_window);
    state.decorated = gtk_window_get_decorated(m_window);
    state.resizable = gtk_window_get_resizable(m_window);
    state.maximizable = m_maximizable;
    state.minimizable = m_minimizable;
    state.closable = m_closable;
    state.visible = gtk_widget_get_visible(GTK_WIDGET(m_window));
    state.enabled = gtk_widget_get_sensitive(GTK_WIDGET(m_window));
    state.always_on_top = m_state & GDK_WINDOW_STATE_ABOVE;
    return state;
}

Theme GtkShellWindow::theme() const
{
    return m_theme;
}

void GtkShellWindow::set_maximized(bool maximized)
{
    if (!m_window)
        return;
    if (maximized)
        gtk_window_maximize(m_window);
    else
        gtk_window_unmaximize(m_window);
}

void GtkShellWindow::bring_to_front(const std::string& activation_token)
{
    if (!m_window)
        return;
    // The token is what lets the window take the focus past the desktop's focus-stealing
    // prevention (the startup id on X11, an activation token on Wayland).
    if (!activation_token.empty())
        gtk_window_set_startup_id(m_window, activation_token.c_str());
    // Restored first, because a minimized window has to come back before it can take the focus.
    gtk_window_deiconify(m_window);
    gtk_window_present(m_window);
}

// Skips the close request, so on_close_requested is not asked. GTK emits "destroy" during the call
// and on_destroy may release this wrapper: touch no member afterwards.
void GtkShellWindow::destroy()
{
    if (m_window)
        gtk_widget_destroy(GTK_WIDGET(m_window));
}

}  // namespace kole::platform::gtk
