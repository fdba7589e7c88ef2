/*
 * Creates the main window, turns its Win32 messages into WindowEvents for the owner's callbacks,
 * and reads geometry, title and state back from the live handle. create() makes the object first
 * and passes it to CreateWindowExW; window_procedure stores it in the window's user data and from
 * then on hands messages to handle_message. m_window is the shared state: it is set at WM_NCCREATE
 * and cleared at WM_NCDESTROY, and the methods test it, so they can still be called once the
 * window has gone. Callbacks run inside message handling, some of them before create() has
 * returned.
 */
#include "platform/win32/win32_window.h"

#include "platform/win32/dpi.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/theme.h"
#include "window/icon_bitmap.h"

#include <cmath>

namespace kole::platform::win32 {

namespace {

Result<void> register_main_window_class(WNDPROC procedure)
{
    // Registration happens once per process; later windows share the class. A class that already
    // exists counts as success, while a real failure leaves the flag unset, so the next create()
    // tries again.
    static bool registered = false;
    if (registered)
        return {};
    WNDCLASSEXW window_class {};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    // No class cursor and no background brush: the web view paints the whole client area.
    window_class.lpszClassName = main_window_class;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return Error("failed to register the window class: " + last_error_text());
    registered = true;
    return {};
}

// Leaves out WS_VISIBLE, so the window stays hidden until create() has sized it. The two boxes
// live in the caption and are therefore given only to decorated windows: undecorated but resizable
// yields WS_POPUP | WS_THICKFRAME and no boxes.
DWORD window_style(const config::WindowConfig& config)
{
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (config.decorations)
        style |= WS_CAPTION | WS_SYSMENU | WS_BORDER;
    else
        style |= WS_POPUP;
    if (config.resizable)
        style |= WS_THICKFRAME;
    if (config.maximizable && config.decorations)
        style |= WS_MAXIMIZEBOX;
    if (config.minimizable && config.decorations)
        style |= WS_MINIMIZEBOX;
    return style;
}

DWORD window_extended_style(const config::WindowConfig& config)
{
    DWORD style = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    if (config.always_on_top)
        style |= WS_EX_TOPMOST;
    if (config.skip_taskbar)
        style = (style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
    return style;
}

// Rounds to the nearest pixel, halves away from zero: at scale 1.5, 801 becomes 1201.5 and then
// 1202, and -7 becomes -10.5 and then -11.
LONG physical_length(double logical, UINT dpi)
{
    return static_cast<LONG>(std::lround(logical * scale_for_dpi(dpi)));
}

// Clamps before the cast, because a negative length would wrap to a huge unsigned one: left 10 and
// right 4 give 0, not 4294967290.
PhysicalSize rect_size(const RECT& rect)
{
    return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
            static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))};
}

}  // namespace

Win32Window::Win32Window(const config::WindowConfig& config, WindowCallbacks callbacks)
    : m_callbacks(std::move(callbacks))
    , m_configured_theme(config.theme)
    , m_closable(config.closable)
{
}

Win32Window::~Win32Window()
{
    // Runs before the members are destroyed, so the WM_DESTROY and WM_NCDESTROY handlers still
    // find them intact.
    destroy();
}

Result<std::unique_ptr<Win32Window>> Win32Window::create(const config::WindowConfig& config,
                                                         WindowCallbacks callbacks)
{
    if (auto registered = register_main_window_class(window_procedure); !registered)
        return registered.error();

    // Must exist before the window does, since WM_NCCREATE arrives during CreateWindowExW and
    // writes to it. On a later error the unique_ptr frees it.
    std::unique_ptr<Win32Window> window(new Win32Window(config, std::move(callbacks)));
    const DWORD style = window_style(config);
    const DWORD extended_style = window_extended_style(config);
    const std::wstring title = to_utf16(config.title);
    // Created hidden at the system's default place, then sized for its monitor's DPI.
    HWND handle = CreateWindowExW(extended_style, main_window_class, title.c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), window.get());
    if (!handle)
        return Error("failed to create the window: " + last_error_text());

    // The DPI can be asked only once the window is on a monitor. The configured size is that of
    // the client area, so the frame is added around it to get the outer size.
    const UINT dpi = window_dpi(handle);
    const RECT client {0, 0, physical_length(config.width, dpi), physical_length(config.height, dpi)};
    const RECT outer = window_rect_for_client(client, style, extended_style, dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    // A position needs both coordinates; with just one of them the system's default place is kept.
    if (config.x && config.y) {
        x = physical_length(*config.x, dpi);
        y = physical_length(*config.y, dpi);
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(handle, nullptr, x, y, outer.right - outer.left, outer.bottom - outer.top, flags);

    // Greys the close button and menu item; WM_CLOSE can still arrive by other routes, which
    // handle_message checks for itself.
    if (!config.closable) {
        if (HMENU menu = GetSystemMenu(handle, FALSE))
            EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }
    // Done before the window is shown, so that the frame first appears in the right theme.
    window->update_theme();

    // Files dragged in from outside go to the shell, not the page.
    if (config.drag_drop_enabled) {
        // The callback holds a plain pointer, which stays valid when the unique_ptr is returned
        // because the object itself does not move.
        window->m_drop_target
            = ComPtr<DropTarget>::adopt(new DropTarget(handle, [raw = window.get()](const WindowEvent& event) {
                  raw->report(event);
              }));
        // Only successful registrations are listed, as WM_DESTROY revokes what the list holds. A
        // failure here does not fail create().
        if (SUCCEEDED(RegisterDragDrop(handle, window->m_drop_target.get())))
            window->m_drop_windows.push_back(handle);
    }

    if (config.visible) {
        // Maximised takes precedence over the focus setting in choosing the show command.
        ShowWindow(handle, config.maximized ? SW_SHOWMAXIMIZED : (config.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE));
        if (config.focus)
            SetForegroundWindow(handle);
    }
    return window;
}

LRESULT CALLBACK Win32Window::window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        // Set here rather than after CreateWindowExW returns, because the messages sent during
        // creation already need the handle.
        window->m_window = handle;
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, and the pointer is zero
    // again after WM_NCDESTROY.
    if (!window)
        return DefWindowProcW(handle, message, wparam, lparam);
    return window->handle_message(message, wparam, lparam);
}

// A case that returns has dealt with the message completely; one that breaks lets DefWindowProcW
// do its part too.
LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND handle = m_window;
    switch (message) {
    case WM_SIZE:
        // Minimising reports a size of 0 by 0, which would collapse the content and reach the
        // owner as a real resize.
        if (wparam != SIZE_MINIMIZED) {
            fit_content();
            WindowEvent event(WindowEvent::Kind::resized);
            event.size = {LOWORD(lparam), HIWORD(lparam)};
            report(event);
        }
        return 0;
    case WM_MOVE: {
        WindowEvent event(WindowEvent::Kind::moved);
        // lparam holds the client area's corner, so the frame's corner is read from the window
        // instead.
        event.position = outer_position();
        report(event);
        return 0;
    }
    case WM_ACTIVATE:
        report(WindowEvent(LOWORD(wparam) == WA_INACTIVE ? WindowEvent::Kind::blurred : WindowEvent::Kind::focused));
        break;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Moves to the system's suggested rectangle first, so that inner_size() below reads the
        // size at the new DPI.
        SetWindowPos(handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        WindowEvent event(WindowEvent::Kind::scale_changed);
        event.scale_factor = scale_for_dpi(HIWORD(wparam));
        event.size = inner_size();
        report(event);
        return 0;
    }
    case WM_SETTINGCHANGE:
        if (is_theme_setting_change(lparam) || wparam == SPI_SETHIGHCONTRAST) {
            const Theme before = m_theme;
            update_theme();
            // Settings messages often come in bursts, and a configured theme never changes here,
            // so the event goes out only on a real difference.
            if (m_theme != before) {
                WindowEvent event(WindowEvent::Kind::theme_changed);
                event.theme = m_theme;
                report(event);
            }
        }
        break;
    case WM_COMMAND:
        // Menu commands have no control window; accelerators say 1 in the high word.
        if (lparam == 0 && HIWORD(wparam) <= 1 && activate_bar_command(LOWORD(wparam)))
            return 0;
        break;
    case popup_message:
        show_pending_popup();
        return 0;
    case WM_CLOSE: {
        // Returning 0 keeps the message from DefWindowProcW, whose default is to destroy the
        // window. Without a callback the answer is to close.
        if (!m_closable)
            return 0;
        const CloseDecision decision
            = m_callbacks.on_close_requested ? m_callbacks.on_close_requested() : CloseDecision::close;
        if (decision == CloseDecision::close)
            DestroyWindow(handle);
        return 0;
    }
    case WM_DESTROY:
        // Child windows still exist at WM_DESTROY, so their handles can be revoked here.
        for (HWND registered : m_drop_windows)
            RevokeDragDrop(registered);
        m_drop_windows.clear();
        m_bar_route = {};  // the bar goes with the window
        m_pending_popup.reset();
        m_badge.set(handle, {});  // the badge goes with the program's window
        report(WindowEvent(WindowEvent::Kind::destroyed));
        return 0;
    case WM_NCDESTROY:
        // The last message of the window: unhooks the object, so that later calls see no window
        // and destroy() does nothing.
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        m_window = nullptr;
        m_content = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(handle, message, wparam, lparam);
}

void Win32Window::report(const WindowEvent& event)
{
    if (m_callbacks.on_event)
        m_callbacks.on_event(event);
}

// A client rectangle starts at 0, 0, so its right and bottom are the width and height. Does
// nothing until both windows exist.
void Win32Window::fit_content()
{
    if (!m_window || !m_content)
        return;
    RECT client {};
    GetClientRect(m_window, &client);
    SetWindowPos(m_content, HWND_TOP, 0, 0, client.right, client.bottom, SWP_NOACTIVATE);
}

void Win32Window::set_content(HWND content)
{
    m_content = content;
    fit_content();
}

void Win32Window::register_drop_target_on_children()
{
    if (!m_window || !m_drop_target)
        return;
    // Visits nested descendants as well as direct children. The callback captures nothing, so the
    // object travels in the LPARAM.
    EnumChildWindows(
        m_window,
        [](HWND child, LPARAM self) -> BOOL {
            auto* window = reinterpret_cast<Win32Window*>(self);
            // Skipping known windows makes repeated calls harmless; otherwise the shell's own
            // target would be revoked and registered again.
            for (HWND registered : window->m_drop_windows) {
                if (registered == child)
                    return TRUE;
            }
            // OLE asks the innermost window's target, and the web view runtime registers
            // its own on its windows: in this process, the shell's takes their place.
            DWORD process = 0;
            GetWindowThreadProcessId(child, &process);
            if (process != GetCurrentProcessId())
                return TRUE;
            HRESULT registered = RegisterDragDrop(child, window->m_drop_target.get());
            if (registered == DRAGDROP_E_ALREADYREGISTERED && SUCCEEDED(RevokeDragDrop(child)))
                registered = RegisterDragDrop(child, window->m_drop_target.get());
            if (SUCCEEDED(registered))
                window->m_drop_windows.push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

// A configured theme overrides the system's, whose changes then have no effect on m_theme.
void Win32Window::update_theme()
{
    if (m_configured_theme)
        m_theme = *m_configured_theme == config::Theme::dark ? Theme::dark : Theme::light;
    else
        m_theme = system_frame_theme();
    if (m_window)
        apply_frame_theme(m_window, m_theme);
}

void Win32Window::set_icon(const Icon& icon)
{
    if (!m_window)
        return;
    // An image of the wrong size keeps the icon the window has.
    auto bitmap = window::icon_bitmap(icon.rgba, icon.width, icon.height);
    if (!bitmap)
        return;
    UniqueIcon created(CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(bitmap->width),
                                  static_cast<int>(bitmap->height), 1, 32, bitmap->and_mask.data(),
                                  bitmap->bgra.data()));
    if (!created)
        return;
    // WM_SETICON does not copy the icon, so m_icon must keep it alive. It is replaced last, once
    // the window has stopped using the previous one.
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(created.get()));
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(created.get()));
    m_icon = std::move(created);
}

std::string Win32Window::title() const
{
    if (!m_window)
        return {};
    // The length may exceed the real text, and the buffer needs room for the terminator, so the
    // string is cut to what was actually copied.
    const int length = GetWindowTextLengthW(m_window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(m_window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return to_utf8(text);
}

double Win32Window::scale_factor() const
{
    return m_window ? scale_for_dpi(window_dpi(m_window)) : 1.0;
}

// The client area's top left corner in screen coordinates, or 0, 0 once the window is gone.
PhysicalPosition Win32Window::inner_position() const
{
    POINT origin {0, 0};
    if (m_window)
        ClientToScreen(m_window, &origin);
    return {origin.x, origin.y};
}

PhysicalPosition Win32Window::outer_position() const
{
    RECT rect {};
    if (m_window)
        GetWindowRect(m_window, &rect);
    return {rect.left, rect.top};
}

PhysicalSize Win32Window::inner_size() const
{
    RECT rect {};
    if (m_window)
        GetClientRect(m_window, &rect);
    return rect_size(rect);
}

// Includes the frame, and with it the invisible resize borders that Windows 10 counts in the
// window rectangle.
PhysicalSize Win32Window::outer_size() const
{
    RECT rect {};
    if (m_window)
        GetWindowRect(m_window, &rect);
    return rect_size(rect);
}

WindowState Win32Window::state() const
{
    WindowState state;
    if (!m_window)
        return state;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE));
    const auto extended_style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_EXSTYLE));
    state.minimized = IsIconic(m_window);
    state.maximized = IsZoomed(m_window);
    state.focused = GetForegroundWindow() == m_window;
    state.fullscreen = m_windowed_frame.has_value();
    // Fullscreen takes the frame away for a while; the window is still a decorated one.
    const auto frame_style = m_windowed_frame ? static_cast<DWORD>(m_windowed_frame->style) : style;
    // WS_CAPTION is two bits, one of them WS_BORDER, so the whole mask is compared; a border alone
    // is not a caption.
    state.decorated = (frame_style & WS_CAPTION) == WS_CAPTION;
    state.resizable = frame_style & WS_THICKFRAME;
    // Read from the live style, since toggle_fullscreen() strips only the caption and the sizing
    // frame.
    state.maximizable = style & WS_MAXIMIZEBOX;
    state.minimizable = style & WS_MINIMIZEBOX;
    state.closable = m_closable;
    state.visible = IsWindowVisible(m_window);
    state.enabled = IsWindowEnabled(m_window);
    state.always_on_top = extended_style & WS_EX_TOPMOST;
    return state;
}

Theme Win32Window::theme() const
{
    return m_theme;
}

void Win32Window::set_maximized(bool maximized)
{
    if (m_window)
        ShowWindow(m_window, maximized ? SW_MAXIMIZE : SW_RESTORE);
}

void Win32Window::bring_to_front(const std::string&)
{
    if (!m_window)
        return;
    // A clicked toast hands its program the right to come to the foreground.
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_window);
}

// Skips WM_CLOSE, so on_close_requested is not asked. DestroyWindow has to be called on the thread
// that created the window.
void Win32Window::destroy()
{
    if (m_window)
        DestroyWindow(m_window);
}

}  // namespace kole::platform::win32
