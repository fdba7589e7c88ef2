#pragma once

// Turns the PNG a page drew for a notification into a PNG file of the shell's own that
// the desktop can show next to it. Each backend decodes it with the platform's PNG
// decoder alone, chosen by name: the page has already decoded and scaled its image
// inside the page, so nothing else is accepted here.

#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace kole::platform {

// Writes `image` to `file` as PNG. Anything that is not a PNG, or whose header gives
// more than `max_side` pixels a side or more than `max_pixels` pixels, is refused
// before it is decoded. Safe from any thread.
Result<void> write_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side, std::uint64_t max_pixels,
                            const std::filesystem::path& file);

}  // namespace kole::platform
