#pragma once

// The size a PNG's header gives, read without decoding anything: the shell takes
// notification images only as PNG, and only small ones.

#include "notification/icon_size.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kole::notification {

// The width and height of the IHDR chunk, which a PNG has right after its signature;
// nothing when the bytes do not start as a PNG does, or a side is 0 or beyond 2^31 - 1.
std::optional<IconSize> png_header_size(std::span<const std::uint8_t> image);

// A PNG whose header gives at most `max_side` x `max_side`.
bool is_small_png(std::span<const std::uint8_t> image, std::uint32_t max_side);

}  // namespace kole::notification
