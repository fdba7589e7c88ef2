#pragma once

// How a Windows menu shows an entry: its label, a tab, and the key combination that
// reaches it, such as "Save As\tCtrl+Shift+S".

#include "platform/platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace kole::window {

// The key combination in the system's spelling: Ctrl, Alt, Shift and Win first, in
// that order, then the key ("Ctrl+Shift+N", "Alt+F4", "Ctrl+PgDn").
std::string accelerator_text(const platform::Accelerator& accelerator);

// The item text of a native menu entry. The label is shown as it stands: an ampersand
// is doubled (a single one would underline the next letter instead of showing) and a
// tab, which would start the accelerator column, becomes a space.
std::string menu_entry_text(std::string_view label, const std::optional<platform::Accelerator>& accelerator);

}  // namespace kole::window
