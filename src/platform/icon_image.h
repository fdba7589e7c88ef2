#pragma once

// Turns the PNG a page drew for a notification into a PNG of the shell's own that the
// desktop can show next to it, in memory: the caller writes it into a file it made.
// Each backend decodes it with the platform's PNG decoder alone, chosen by name: the
// page has already decoded and scaled its image inside the page, so nothing else is
// accepted here.

#include "base/result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kole::platform {

// Encodes `image` anew as PNG. Anything that is not a PNG, or whose header gives
// more than `max_side` pixels a side or more than `max_pixels` pixels, is refused
// before it is decoded. Safe from any thread.
Result<std::vector<std::uint8_t>> encode_png_icon(std::span<const std::uint8_t> image, std::uint32_t max_side,
                                                  std::uint64_t max_pixels);

}  // namespace kole::platform
