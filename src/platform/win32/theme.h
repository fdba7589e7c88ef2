#pragma once

// The light or dark frame: what the user's settings ask for, and telling a window.

#include "platform/platform.h"
#include "platform/win32/windows_headers.h"

#include <cstdint>

namespace kole::platform::win32 {

// The running Windows build number, from RtlGetVersion (0 when it cannot be read).
std::uint32_t windows_build_number();

// The frame theme the user's settings ask for now.
Theme system_frame_theme();

// Sets the frame of `window` light or dark; a failing call leaves the frame as it is.
void apply_frame_theme(HWND window, Theme theme);

// Whether a WM_SETTINGCHANGE with this text may have changed the theme.
bool is_theme_setting_change(LPARAM lparam);

}  // namespace kole::platform::win32
