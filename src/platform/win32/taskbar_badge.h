#pragma once

// The badge on the window's taskbar button: an overlay icon, a red disc with the count
// (1 to 99, then "99+") or without one for a plain mark, and a description that
// screen readers speak.

#include "platform/platform.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/windows_headers.h"

#include <shobjidl.h>

#include <string>

namespace kole::platform::win32 {

// The text on the disc: "" for a plain mark or none.
std::wstring badge_label(const AppBadge& badge);
// What the taskbar says of the overlay: "" for none.
std::wstring badge_description(const AppBadge& badge);
// The overlay icon, `size` pixels square; null for none.
UniqueIcon draw_badge_icon(const AppBadge& badge, int size);

class TaskbarBadge {
public:
    // Without `taskbar`, the system's taskbar list is made at the first badge.
    explicit TaskbarBadge(ComPtr<ITaskbarList3> taskbar = {});

    // Shows `badge` on `window`'s button when it differs from the one shown.
    void set(HWND window, const AppBadge& badge);

private:
    ComPtr<ITaskbarList3> m_taskbar;
    bool m_tried = false;  // the taskbar list was asked for once
    AppBadge m_shown;
};

}  // namespace kole::platform::win32
