// The window work of predefined menu items: minimise, maximise, fullscreen, close and
// the about box.

#include "platform/win32/text.h"
#include "platform/win32/win32_window.h"

namespace kole::platform::win32 {

namespace {

constexpr LONG_PTR frame_styles = WS_CAPTION | WS_THICKFRAME;
constexpr LONG_PTR frame_extended_styles = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;

}  // namespace

void Win32Window::perform(WindowAction action, const std::string& product, const std::string& version)
{
    if (!m_window)
        return;
    switch (action) {
    case WindowAction::minimize:
        ShowWindow(m_window, SW_MINIMIZE);
        break;
    case WindowAction::toggle_maximize:
        set_maximized(!IsZoomed(m_window));
        break;
    case WindowAction::toggle_fullscreen:
        toggle_fullscreen();
        break;
    case WindowAction::close:
        // As the close button: the close request decides. Posted, because the caller may
        // be this window's own menu command, which must not see the window go under it.
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        break;
    case WindowAction::show_about:
        show_about(product, version);
        break;
    }
}

// Fullscreen is the window without its frame, covering its monitor; the frame and the
// place the window had come back when it leaves.
void Win32Window::toggle_fullscreen()
{
    if (m_windowed_frame) {
        const WindowedFrame frame = *m_windowed_frame;
        m_windowed_frame.reset();
        SetWindowLongPtrW(m_window, GWL_STYLE, frame.style);
        SetWindowLongPtrW(m_window, GWL_EXSTYLE, frame.extended_style);
        SetWindowPlacement(m_window, &frame.placement);
        SetWindowPos(m_window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return;
    }
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    WindowedFrame frame;
    frame.style = GetWindowLongPtrW(m_window, GWL_STYLE);
    frame.extended_style = GetWindowLongPtrW(m_window, GWL_EXSTYLE);
    frame.placement.length = sizeof frame.placement;
    if (!GetWindowPlacement(m_window, &frame.placement))
        return;
    if (IsIconic(m_window))
        ShowWindow(m_window, SW_RESTORE);
    m_windowed_frame = frame;
    SetWindowLongPtrW(m_window, GWL_STYLE, frame.style & ~frame_styles);
    SetWindowLongPtrW(m_window, GWL_EXSTYLE, frame.extended_style & ~frame_extended_styles);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(m_window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Win32Window::show_about(const std::string& product, const std::string& version)
{
    const std::wstring title = to_utf16("About " + product);
    const std::wstring text = to_utf16(product + "\nVersion " + version);
    MessageBoxW(m_window, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace kole::platform::win32
