#pragma once

// Native GTK menus built from the platform-free menu snapshot.

#include "platform/platform.h"

#include <gtk/gtk.h>

#include <memory>

namespace kole::platform::gtk {

// Fills `shell` (a GtkMenu or GtkMenuBar) with `entries`. Accelerators go into
// `accelerators` when given, and are only shown otherwise.
void fill_menu(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, GtkAccelGroup* accelerators,
               const std::shared_ptr<MenuActivated>& activated);

}  // namespace kole::platform::gtk
