#pragma once

#include "platform/platform.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/drop_target.h"
#include "platform/win32/taskbar_badge.h"
#include "platform/win32/win32_menu.h"
#include "platform/win32/unique_handle.h"

namespace kole::platform::win32 {

inline constexpr wchar_t main_window_class[] = L"Window Class";

// The main window: a plain Win32 top-level window of the class "Window Class" whose
// client area the web view host fills. Sizes are physical pixels; the configured
// logical size is scaled by the DPI of the window's monitor.
class Win32Window final : public Window {
public:
    static Result<std::unique_ptr<Win32Window>> create(const config::WindowConfig& config,
                                                        WindowCallbacks callbacks);
    ~Win32Window() override;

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
    void set_badge(const AppBadge& badge) override { m_badge.set(m_window, badge); }
    void destroy() override;

    HWND native() const { return m_window; }

    // The child window that fills the client area (the web view host); it follows
    // every size change other than minimising.
    void set_content(HWND content);
    // Registers the drop target on every child window as well, in place of any target
    // the web view runtime put there, so that files dropped on the web view reach the
    // shell, not the page. Call once the children exist, and again for new ones.
    void register_drop_target_on_children();
    // Runs the enabled menu bar item whose accelerator is `virtual_key` with the
    // modifier keys held now; false when none is (the key then goes on to the page).
    bool run_menu_accelerator(std::uint16_t virtual_key);

private:
    Win32Window(const config::WindowConfig& config, WindowCallbacks callbacks);
    static LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void report(const WindowEvent& event);
    void fit_content();
    void update_theme();
    void toggle_fullscreen();
    void show_about(const std::string& product, const std::string& version);
    // Runs a menu bar command; false when `id` is not one of the bar's.
    bool activate_bar_command(UINT id);
    void show_pending_popup();

    // Asks the window to show the pending popup menu, once the command that asked
    // for it has returned.
    static constexpr UINT popup_message = WM_APP + 1;

    // What fullscreen took away, put back when the window leaves it.
    struct WindowedFrame {
        LONG_PTR style = 0;
        LONG_PTR extended_style = 0;
        WINDOWPLACEMENT placement {};
    };
    struct PendingPopup {
        UniqueMenu menu;
        MenuRoute route;
        POINT screen_position {};
    };

    HWND m_window = nullptr;
    HWND m_content = nullptr;
    TaskbarBadge m_badge;
    WindowCallbacks m_callbacks;
    std::optional<config::Theme> m_configured_theme;
    Theme m_theme = Theme::light;
    bool m_closable = true;
    UniqueIcon m_icon;
    ComPtr<DropTarget> m_drop_target;
    std::vector<HWND> m_drop_windows;
    std::optional<WindowedFrame> m_windowed_frame;  // set while fullscreen
    MenuRoute m_bar_route;                          // the bar itself belongs to the window
    std::optional<PendingPopup> m_pending_popup;
    bool m_popup_open = false;
    // Expires with the window object, which a popup's modal loop may see deleted.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
};

}  // namespace kole::platform::win32
