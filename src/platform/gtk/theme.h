#pragma once

#include "platform/platform.h"

namespace kole::platform::gtk {

// The desktop's light or dark preference, as GTK's settings tell it.
Theme system_theme_now();

}  // namespace kole::platform::gtk
