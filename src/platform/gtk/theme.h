#pragma once

#include "platform/platform.h"

#include <functional>

namespace kole::platform::gtk {

// The desktop's light or dark preference: the desktop portal's colour scheme when the
// session has a portal that states one, else GTK's dark preference or theme name.
Theme system_theme_now();

// Calls `changed` on the main thread whenever the portal's colour scheme may have
// changed (also once it is first read). Main thread only; returns an id for unwatch.
unsigned watch_portal_color_scheme(std::function<void()> changed);
void unwatch_portal_color_scheme(unsigned id);

}  // namespace kole::platform::gtk
