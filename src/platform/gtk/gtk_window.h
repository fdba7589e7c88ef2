#pragma once

#include "platform/gtk/gtk_launcher_badge.h"
#include "platform/platform.h"

#include <gtk/gtk.h>

namespace kole::platform::gtk {

// A top-level GTK window. Its client area is filled by one child, the web view.
class GtkShellWindow final : public Window {
public:
    static Result<std::unique_ptr<GtkShellWindow>> create(const config::WindowConfig& config,
                                                           WindowCallbacks callbacks);
    ~GtkShellWindow() override;

    void set_icon(const Icon& icon) override;
    std::string title() const override;
    double scale_factor() const override;
    PhysicalPosition inner_position() const override;
    PhysicalPosition outer_position() const override;
    PhysicalSize inner_size() const override;
    PhysicalSize outer_size() const override;
    WindowState state() const override;
    Theme theme() const override;
    void set_maximized(bool maximized) override;
    std::optional<Monitor> current_monitor() const override;
    void perform(WindowAction action, const std::string& product, const std::string& version) override;
    Result<void> set_menu_bar(std::optional<std::vector<MenuEntry>> entries, MenuActivated activated) override;
    Result<void> popup_menu(std::vector<MenuEntry> entries, std::optional<PhysicalPosition> at,
                            MenuActivated activated) override;
    void bring_to_front(const std::string& activation_token) override;
    void set_badge(const AppBadge& badge) override { m_badge.set(badge); }
    void destroy() override;

    GtkWindow* native() const { return m_window; }
    // The client area holds an optional menu bar above one content widget, the web view.
    void set_content(GtkWidget* content);
    GtkWidget* content() const { return m_content; }

private:
    void report(const WindowEvent& event);
    void report_size_if_changed();
    GtkShellWindow(GtkWindow* window, const config::WindowConfig& config, WindowCallbacks callbacks);
    void connect_signals();
    void disconnect_theme_watch();
    // Drops what the window tracks of its children, before the window goes.
    void forget_children();

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static void on_content_allocated(GtkWidget*, GdkRectangle*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static void on_scale_changed(GObject*, GParamSpec*, gpointer self);
    static void on_theme_changed(GObject*, GParamSpec*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);

    GtkWindow* m_window = nullptr;
    GtkWidget* m_box = nullptr;          // owned by the window
    GtkWidget* m_content = nullptr;      // weak: cleared when the web view goes
    GtkWidget* m_menu_bar = nullptr;     // owned by the box
    GtkAccelGroup* m_menu_accelerators = nullptr;
    WindowCallbacks m_callbacks;
    bool m_maximizable;
    bool m_minimizable;
    bool m_closable;
    GdkWindowState m_state {};
    PhysicalSize m_last_size;
    PhysicalPosition m_last_position;
    Theme m_theme = Theme::light;
    gulong m_theme_handlers[2] {};
    unsigned m_portal_watch = 0;
    LauncherBadge m_badge;  // goes with the window
};

}  // namespace kole::platform::gtk
