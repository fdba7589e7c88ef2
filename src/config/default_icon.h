#pragma once

// The default window icon: 16 by 16 pixels, RGBA, rows top to bottom, fully opaque.

#include <cstdint>
#include <span>

namespace kole::config {

inline constexpr std::uint32_t default_icon_width = 16;
inline constexpr std::uint32_t default_icon_height = 16;

// Borrowed from the executable's read-only data; never copied.
std::span<const std::uint8_t> default_icon_rgba();

}  // namespace kole::config
