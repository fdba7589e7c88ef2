#pragma once

// Turns image bytes a page handed over (any format the platform decodes: PNG, JPEG,
// GIF, ICO, ...) into a small PNG file that the desktop can show next to a
// notification. Each backend implements it with the platform's own image codecs.

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace kole::platform {

// Writes the first (or, for icon files, the largest) image of `image` to `file` as PNG,
// scaled down to fit within `max_side` x `max_side` with its aspect kept; a smaller
// image keeps its size. Images of more than `max_pixels` pixels are refused before
// they are decoded. Safe from any thread.
Result<void> write_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side, std::uint64_t max_pixels,
                            const std::filesystem::path& file);

}  // namespace kole::platform
