#include "notification/png_header.h"

#include <algorithm>
#include <array>

namespace kole::notification {

namespace {

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 8> ihdr_start = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
constexpr std::uint32_t largest_side = 0x7FFFFFFF;

std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t {bytes[at]} << 24 | std::uint32_t {bytes[at + 1]} << 16 | std::uint32_t {bytes[at + 2]} << 8
        | bytes[at + 3];
}

}  // namespace

std::optional<IconSize> png_header_size(std::span<const std::uint8_t> image)
{
    // signature, IHDR's length and type, width, height
    if (image.size() < 24 || !std::equal(png_signature.begin(), png_signature.end(), image.begin())
        || !std::equal(ihdr_start.begin(), ihdr_start.end(), image.begin() + 8))
        return std::nullopt;
    const IconSize size {big_endian(image, 16), big_endian(image, 20)};
    if (size.width == 0 || size.height == 0 || size.width > largest_side || size.height > largest_side)
        return std::nullopt;
    return size;
}

bool is_small_png(std::span<const std::uint8_t> image, std::uint32_t max_side)
{
    const auto size = png_header_size(image);
    return size && size->width <= max_side && size->height <= max_side;
}

}  // namespace kole::notification
