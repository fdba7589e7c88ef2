/*
 * Describes displays, and the cursor's place among them, in desktop coordinates. Every monitor
 * query ends in monitor_of, which turns a handle into a Monitor; the callers differ only in how
 * they get the handle: by enumeration, from the desktop's origin, or from a window.
 */
#include "platform/win32/win32_monitors.h"

#include "platform/win32/dpi.h"
#include "platform/win32/error_text.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_runtime.h"
#include "platform/win32/win32_window.h"

#include <cwchar>

namespace kole::platform::win32 {

namespace {

PhysicalSize size_of(const RECT& rect)
{
    // The edges are signed and may be negative, as on a display left of the primary: left -1920
    // and right 0 give a width of 1920. An inverted rectangle becomes 0 rather than wrapping to a
    // huge unsigned size.
    return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
            static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))};
}

BOOL CALLBACK collect_monitor(HMONITOR handle, HDC, RECT*, LPARAM list)
{
    // A monitor that disappears during the enumeration is skipped; returning TRUE either way keeps
    // the enumeration going.
    if (auto monitor = monitor_of(handle))
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(std::move(*monitor));
    return TRUE;
}

}  // namespace

std::optional<Monitor> monitor_of(HMONITOR handle)
{
    MONITORINFOEXW info {};
    // The size tells GetMonitorInfoW that this is the extended structure, whose szDevice it then
    // fills; the call fails if it is not set.
    info.cbSize = sizeof info;
    if (!handle || !GetMonitorInfoW(handle, &info))
        return std::nullopt;
    Monitor monitor;
    // Bounded by the array's length, so the read stays inside szDevice even without a terminator.
    const std::size_t length = wcsnlen(info.szDevice, CCHDEVICENAME);
    if (length > 0)
        monitor.name = to_utf8(std::wstring_view(info.szDevice, length));
    monitor.position = {info.rcMonitor.left, info.rcMonitor.top};
    monitor.size = size_of(info.rcMonitor);
    // The work area is the part of the monitor left over by the taskbar and docked toolbars.
    monitor.work_position = {info.rcWork.left, info.rcWork.top};
    monitor.work_size = size_of(info.rcWork);
    monitor.scale_factor = scale_for_dpi(monitor_dpi(handle));
    return monitor;
}

Result<std::vector<Monitor>> Win32Runtime::monitors() const
{
    std::vector<Monitor> monitors;
    // The callback runs before EnumDisplayMonitors returns, so passing the address of a local
    // vector is enough.
    if (!EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&monitors)))
        return Error("failed to list the monitors: " + last_error_text());
    return monitors;
}

Result<std::optional<Monitor>> Win32Runtime::primary_monitor() const
{
    // The primary monitor is the one whose top-left corner is the origin of the desktop.
    return monitor_of(MonitorFromPoint(POINT {0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

Result<CursorPosition> Win32Runtime::cursor_position() const
{
    POINT point {};
    if (!GetCursorPos(&point))
        return Error("failed to read the cursor position: " + last_error_text());
    return CursorPosition {static_cast<double>(point.x), static_cast<double>(point.y)};
}

std::optional<Monitor> Win32Window::current_monitor() const
{
    if (!m_window)
        return std::nullopt;
    // A window lying outside every display still gets the nearest one.
    return monitor_of(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST));
}

}  // namespace kole::platform::win32
