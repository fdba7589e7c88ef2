#pragma once

// Which key presses a menu item's accelerator stands for on Windows, where the web view
// reports a press by its virtual-key code. Platform-free, so that the table is tested
// here; the codes are the system's documented virtual-key values.

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kole::window {

// The virtual-key code of an accelerator's key name as the menu commands keep it ("N",
// "7", "F5", "PageDown", "Plus", "="); nothing for a name without one.
std::optional<std::uint16_t> windows_virtual_key(std::string_view key);

// Whether pressing `virtual_key` with exactly `modifiers` held is `accelerator`. "Plus"
// also counts with Shift added: on many layouts "+" is Shift and the "=" key.
bool accelerator_matches(const platform::Accelerator& accelerator, std::uint16_t virtual_key, unsigned modifiers);

}  // namespace kole::window
