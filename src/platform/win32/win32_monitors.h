#pragma once

// The displays as Windows reports them, in physical pixels (the process is DPI aware,
// so the rectangles are not scaled).

#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

namespace kole::platform::win32 {

// The monitor `handle` names, or nothing once it has gone (a display unplugged).
std::optional<Monitor> monitor_of(HMONITOR handle);

}  // namespace kole::platform::win32
