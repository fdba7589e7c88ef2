// The window's menu bar and its popup menus.

#include "platform/win32/error_text.h"
#include "platform/win32/win32_window.h"

#include <algorithm>

namespace kole::platform::win32 {

namespace {

// Command ids of the bar and of popups, apart from each other and below the system
// commands' range.
constexpr UINT first_bar_id = 1;
constexpr UINT last_bar_id = 0x7FFF;
constexpr UINT first_popup_id = 0x8000;
constexpr UINT last_popup_id = 0xEFFF;

// Far enough for any desktop, near enough that adding the window's origin cannot overflow.
constexpr std::int32_t position_limit = 1 << 24;

void run_activation(const MenuRoute& route, UINT id)
{
    const auto token = route.token_of(id);
    if (!token || !route.activated())
        return;
    // A copy: the callback may replace the route it came from.
    const MenuActivated activated = route.activated();
    activated(*token);
}

}  // namespace

Result<void> Win32Window::set_menu_bar(std::optional<std::vector<MenuEntry>> entries, MenuActivated activated)
{
    if (!m_window)
        return Error("the window is gone");
    MenuRoute route(first_bar_id, last_bar_id, std::move(activated));
    UniqueMenu bar;
    if (entries) {
        auto built = build_menu(*entries, MenuForm::bar, route);
        if (!built)
            return built.error();
        bar = std::move(built).value();
    }
    HMENU previous = GetMenu(m_window);
    if (!SetMenu(m_window, bar.get()))
        return Error("failed to show the menu bar: " + last_error_text());
    (void)bar.release();  // the window owns its bar now
    if (previous)
        DestroyMenu(previous);
    m_bar_route = std::move(route);
    DrawMenuBar(m_window);
    // The bar takes its height from the client area; the web view keeps the rest.
    fit_content();
    return {};
}

bool Win32Window::activate_bar_command(UINT id)
{
    HMENU bar = m_window ? GetMenu(m_window) : nullptr;
    if (!bar || !m_bar_route.token_of(id))
        return false;
    // Windows leaves check marks alone; flip it as the user expects before reporting.
    if (m_bar_route.is_check(id)) {
        const bool checked = GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED;
        CheckMenuItem(bar, id, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
    }
    run_activation(m_bar_route, id);
    return true;
}

namespace {

// The modifier keys held as the thread's last key message left them.
unsigned held_modifiers()
{
    const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    unsigned modifiers = 0;
    if (held(VK_CONTROL))
        modifiers |= Accelerator::control;
    if (held(VK_MENU))
        modifiers |= Accelerator::alt;
    if (held(VK_SHIFT))
        modifiers |= Accelerator::shift;
    if (held(VK_LWIN) || held(VK_RWIN))
        modifiers |= Accelerator::super;
    return modifiers;
}

}  // namespace

bool Win32Window::run_menu_accelerator(std::uint16_t virtual_key)
{
    HMENU bar = m_window ? GetMenu(m_window) : nullptr;
    if (!bar)
        return false;
    for (UINT id : m_bar_route.ids_of_key(virtual_key, held_modifiers())) {
        if (GetMenuState(bar, id, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED))
            continue;
        return activate_bar_command(id);
    }
    return false;
}

Result<void> Win32Window::popup_menu(std::vector<MenuEntry> entries, std::optional<PhysicalPosition> at,
                                     MenuActivated activated)
{
    if (!m_window || !IsWindowVisible(m_window))
        return Error("the window is not shown");
    MenuRoute route(first_popup_id, last_popup_id, std::move(activated));
    auto built = build_menu(entries, MenuForm::popup, route);
    if (!built)
        return built.error();
    POINT point {};
    if (at) {
        point = {std::clamp(at->x, -position_limit, position_limit), std::clamp(at->y, -position_limit, position_limit)};
        ClientToScreen(m_window, &point);
    } else if (!GetCursorPos(&point)) {
        return Error("failed to read the cursor position: " + last_error_text());
    }
    // Shown from the message loop, not from inside the command: the menu runs a modal
    // loop of its own until it closes, and the caller must not wait for that.
    const bool waiting = m_pending_popup.has_value();
    m_pending_popup = PendingPopup {std::move(built).value(), std::move(route), point};
    if (!waiting && !PostMessageW(m_window, popup_message, 0, 0)) {
        m_pending_popup.reset();
        return Error("failed to show the menu: " + last_error_text());
    }
    return {};
}

void Win32Window::show_pending_popup()
{
    if (!m_pending_popup || !m_window)
        return;
    if (m_popup_open) {
        // One popup at a time: close the open one; the new one follows once it has gone.
        EndMenu();
        PostMessageW(m_window, popup_message, 0, 0);
        return;
    }
    PendingPopup popup = std::move(*m_pending_popup);
    m_pending_popup.reset();
    // The menu closes on a click elsewhere only while its owner is the foreground window.
    SetForegroundWindow(m_window);
    m_popup_open = true;
    const std::weak_ptr<int> alive = m_lifetime;
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(popup.menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         popup.screen_position.x, popup.screen_position.y, m_window, nullptr));
    if (alive.expired())
        return;
    m_popup_open = false;
    if (!m_window)
        return;
    PostMessageW(m_window, WM_NULL, 0, 0);
    if (chosen != 0)
        run_activation(popup.route, chosen);
}

}  // namespace kole::platform::win32
