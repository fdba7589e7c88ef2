#include "notification/png_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kole::notification {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_big_endian(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG's first 33 bytes: the signature and the IHDR chunk (its CRC is not checked here).
Bytes png_start(std::uint32_t width, std::uint32_t height, std::string type = "IHDR")
{
    Bytes bytes {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_big_endian(bytes, 13);
    bytes.insert(bytes.end(), type.begin(), type.end());
    put_big_endian(bytes, width);
    put_big_endian(bytes, height);
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

TEST(PngHeader, GivesTheSizeWithoutDecodingAndTakesOnlySmallPngs)
{
    struct Case {
        const char* name;
        Bytes image;
        std::optional<IconSize> size;
        bool small;
    };
    Bytes truncated = png_start(16, 16);
    truncated.resize(23);
    Bytes wrong_length = png_start(16, 16);
    wrong_length[11] = 14;
    const Case cases[] = {
        {"16x16", png_start(16, 16), IconSize {16, 16}, true},
        {"the limit", png_start(256, 256), IconSize {256, 256}, true},
        {"one wider", png_start(257, 1), IconSize {257, 1}, false},
        {"one taller", png_start(1, 257), IconSize {1, 257}, false},
        {"a bomb's header", png_start(12000, 12000), IconSize {12000, 12000}, false},
        {"a width of 0", png_start(0, 16), std::nullopt, false},
        {"a side beyond 2^31 - 1", png_start(0x80000000u, 1), std::nullopt, false},
        {"another chunk first", png_start(16, 16, "iCCP"), std::nullopt, false},
        {"IHDR of the wrong length", wrong_length, std::nullopt, false},
        {"cut short", truncated, std::nullopt, false},
        {"empty", {}, std::nullopt, false},
        {"SVG", text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"></svg>"), std::nullopt, false},
        {"GIF", text("GIF89a\x10\0\x10\0\0\0\0;............."), std::nullopt, false},
        {"ICNS", text("icns\0\0\0\x20ic08\0\0\0\x18................"), std::nullopt, false},
        {"JPEG", Bytes {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0},
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(png_header_size(c.image), c.size) << c.name;
        EXPECT_EQ(is_small_png(c.image, 256), c.small) << c.name;
    }
}

}  // namespace
}  // namespace kole::notification
