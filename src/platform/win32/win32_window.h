#pragma once

#include "platform/platform.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/drop_target.h"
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
    void destroy() override;

    HWND native() const { return m_window; }

    // The child window that fills the client area (the web view host); it follows
    // every size change other than minimising.
    void set_content(HWND content);
    // Registers the drop target on every child window as well, so that files dropped
    // on the web view reach the shell, not the page. Call once the children exist.
    void register_drop_target_on_children();

private:
    Win32Window(const config::WindowConfig& config, WindowCallbacks callbacks);
    static LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void report(const WindowEvent& event);
    void fit_content();
    void update_theme();

    HWND m_window = nullptr;
    HWND m_content = nullptr;
    WindowCallbacks m_callbacks;
    std::optional<config::Theme> m_configured_theme;
    Theme m_theme = Theme::light;
    bool m_closable = true;
    UniqueIcon m_icon;
    ComPtr<DropTarget> m_drop_target;
    std::vector<HWND> m_drop_windows;
};

}  // namespace kole::platform::win32
