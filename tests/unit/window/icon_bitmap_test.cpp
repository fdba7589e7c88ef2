/*
 * Checks the conversion of RGBA pixels into the two parts of a Windows icon: colour data in BGRA
 * order and a one-bit mask of transparent pixels. Input whose byte count does not fit its
 * dimensions gives no bitmap.
 */
#include "window/icon_bitmap.h"

#include "config/default_icon.h"

#include <gtest/gtest.h>

namespace kole::window {
namespace {

TEST(IconBitmap, SwapsRedAndBlueAndMasksTransparentPixels)
{
    // Three pixels a row, two rows: the mask rows are padded to two bytes.
    const std::vector<std::uint8_t> rgba = {
        1, 2, 3, 255,   4, 5, 6, 0,     7, 8, 9, 128,
        10, 11, 12, 0,  13, 14, 15, 255, 16, 17, 18, 0,
    };
    auto bitmap = icon_bitmap(rgba, 3, 2);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bgra, (std::vector<std::uint8_t> {3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 128,
                                                        12, 11, 10, 0, 15, 14, 13, 255, 18, 17, 16, 0}));
    // The leftmost pixel is the highest bit, and a set bit means alpha 0. In the first row only
    // the second pixel is transparent, giving 0100'0000; in the second row the first and third
    // are, giving 1010'0000. Alpha 128 leaves the bit clear.
    EXPECT_EQ(bitmap->and_mask, (std::vector<std::uint8_t> {0b0100'0000, 0, 0b1010'0000, 0}));
}

TEST(IconBitmap, DefaultIconIsOpaque)
{
    auto bitmap = icon_bitmap(config::default_icon_rgba(), config::default_icon_width, config::default_icon_height);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bgra.size(), 16u * 16 * 4);
    // Sixteen pixels fill exactly two mask bytes, so the rows need no padding, and an opaque icon
    // has 32 zero bytes.
    EXPECT_EQ(bitmap->and_mask, std::vector<std::uint8_t>(16 * 2, 0));
}

TEST(IconBitmap, RefusesImagesOfTheWrongSize)
{
    const std::vector<std::uint8_t> four_pixels(16, 255);
    struct Case {
        std::size_t bytes;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The byte count must equal width * height * 4: 15 and 12 are too few for 2x2, 16 is too many
    // for 2x1 and too few for 3x2. A zero side is refused too.
    const Case cases[] = {{16, 0, 4}, {16, 4, 0}, {15, 2, 2}, {16, 2, 1}, {16, 3, 2}, {12, 2, 2}};
    for (const auto& c : cases)
        EXPECT_FALSE(icon_bitmap(std::span(four_pixels).first(c.bytes), c.width, c.height))
            << c.bytes << ' ' << c.width << 'x' << c.height;
    // The byte count is right here, so it is the width of 257 that gets refused.
    const std::vector<std::uint8_t> huge(257 * 1 * 4, 255);
    EXPECT_FALSE(icon_bitmap(huge, 257, 1));
    EXPECT_TRUE(icon_bitmap(std::span(four_pixels), 2, 2));
}

}  // namespace
}  // namespace kole::window
