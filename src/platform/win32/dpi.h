#pragma once

// DPI awareness and the scale of a window's monitor. The functions that newer
// Windows added are looked up at run time, each with its older fallback.

#include "platform/win32/windows_headers.h"

namespace kole::platform::win32 {

inline constexpr UINT base_dpi = 96;

// Declares the process DPI aware, once, before the first window: per-monitor v2,
// else per-monitor, else the older per-monitor call, else system awareness.
void declare_process_dpi_awareness();

// The DPI of the monitor `window` is on (96 when the system cannot say).
UINT window_dpi(HWND window);

// The effective DPI of `monitor` (the system DPI when the system cannot say per monitor).
UINT monitor_dpi(HMONITOR monitor);

// The outer rectangle a window of `style` needs for a client area of `client` at `dpi`.
RECT window_rect_for_client(RECT client, DWORD style, DWORD extended_style, UINT dpi);

inline double scale_for_dpi(UINT dpi)
{
    return static_cast<double>(dpi) / base_dpi;
}

}  // namespace kole::platform::win32
