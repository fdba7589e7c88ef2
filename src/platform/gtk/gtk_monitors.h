#pragma once

// Monitors and the pointer as GDK reports them, turned into physical pixels.

#include "platform/platform.h"

#include <gtk/gtk.h>

namespace kole::platform::gtk {

Monitor monitor_of(GdkMonitor* monitor);
Result<std::vector<Monitor>> display_monitors();
Result<std::optional<Monitor>> display_primary_monitor();
Result<CursorPosition> display_cursor_position();

}  // namespace kole::platform::gtk
