#pragma once

// The pixel layout a Windows icon is made from (CreateIcon): colour bits in
// blue-green-red-alpha order and a one-bit mask that marks fully transparent pixels,
// each mask row padded to 16 bits. Platform-free so that it is tested here.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kole::window {

struct IconBitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> and_mask;
};

// Nothing when `rgba` does not hold exactly width * height pixels, or the image is
// empty or larger than 256 pixels a side.
std::optional<IconBitmap> icon_bitmap(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                      std::uint32_t height);

}  // namespace kole::window
