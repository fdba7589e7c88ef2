/*
 * Turns RGBA pixels into the colour and mask buffers of an icon, filling both in one pass once the
 * size checks have passed.
 */
#include "window/icon_bitmap.h"

namespace kole::window {

std::optional<IconBitmap> icon_bitmap(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                      std::uint32_t height)
{
    constexpr std::uint32_t largest_side = 256;
    if (width == 0 || height == 0 || width > largest_side || height > largest_side)
        return std::nullopt;
    const std::size_t pixels = std::size_t {width} * height;
    // This exact match keeps the pixel indexes in the loops below inside rgba.
    if (rgba.size() != pixels * 4)
        return std::nullopt;

    IconBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bgra.resize(rgba.size());
    // Rounds up to whole 16-bit units: a width of 16 gives 2 bytes a row, 17 gives 4.
    const std::size_t mask_row_bytes = (width + 15) / 16 * 2;
    bitmap.and_mask.assign(mask_row_bytes * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t at = (y * width + x) * 4;
            bitmap.bgra[at] = rgba[at + 2];
            bitmap.bgra[at + 1] = rgba[at + 1];
            bitmap.bgra[at + 2] = rgba[at];
            bitmap.bgra[at + 3] = rgba[at + 3];
            // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in the row's second byte.
            if (rgba[at + 3] == 0)
                bitmap.and_mask[y * mask_row_bytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return bitmap;
}

}  // namespace kole::window
