#include "config/default_icon.h"

#include <array>

namespace kole::config {

namespace {

// A dark red ring with a bar through it, on black. Drawn at compile time so the
// pixels sit in read-only data like any other constant.
constexpr std::array<std::uint8_t, 16 * 16 * 4> draw_icon()
{
    std::array<std::uint8_t, 16 * 16 * 4> pixels {};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int dx = 2 * x - 15;
            const int dy = 2 * y - 15;
            const int distance = dx * dx + dy * dy;  // squared, in half pixels
            const bool ring = distance >= 100 && distance <= 196;
            const bool bar = y >= 7 && y <= 8 && x >= 4 && x <= 11;
            const auto at = static_cast<std::size_t>((y * 16 + x) * 4);
            pixels[at] = (ring || bar) ? 0x8B : 0x00;
            pixels[at + 1] = 0x00;
            pixels[at + 2] = (ring || bar) ? 0x10 : 0x00;
            pixels[at + 3] = 0xFF;
        }
    }
    return pixels;
}

constexpr auto icon_pixels = draw_icon();

}  // namespace

std::span<const std::uint8_t> default_icon_rgba()
{
    return icon_pixels;
}

}  // namespace kole::config
