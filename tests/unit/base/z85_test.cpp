#include "base/z85.h"
#include "bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

TEST(Z85, EncodesTheReferenceVector)
{
    // The test vector of the encoding's reference description.
    const std::array<std::uint8_t, 8> bytes {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(kole::z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesEdgesAndRejectsPartialGroups)
{
    EXPECT_EQ(kole::z85_encode({}), "");
    const std::array<std::uint8_t, 4> zeros {};
    EXPECT_EQ(kole::z85_encode(zeros), "00000");
    const std::array<std::uint8_t, 4> ones {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(kole::z85_encode(ones), "%nSc0");
    const std::array<std::uint8_t, 3> partial {1, 2, 3};
    EXPECT_FALSE(kole::z85_encode(partial).has_value());
}

TEST(InvokeKey, IsTwentyCharactersOfFreshRandomness)
{
    std::uint8_t counter = 0;
    auto random = [&](std::span<std::uint8_t> out) -> kole::Result<void> {
        for (auto& byte : out)
            byte = counter++;
        return {};
    };
    auto first = kole::bridge::draw_invoke_key(random);
    auto second = kole::bridge::draw_invoke_key(random);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->size(), 20u);
    EXPECT_NE(*first, *second);
}

TEST(InvokeKey, ReportsAFailingRandomSource)
{
    auto broken = [](std::span<std::uint8_t>) -> kole::Result<void> { return kole::Error("no entropy"); };
    auto key = kole::bridge::draw_invoke_key(broken);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().message(), "failed to draw the invoke key: no entropy");
}

TEST(InvokeKey, MatchesOnlyTheExactText)
{
    using kole::bridge::invoke_key_matches;
    EXPECT_TRUE(invoke_key_matches("abcde", "abcde"));
    EXPECT_FALSE(invoke_key_matches("abcde", "abcdf"));
    EXPECT_FALSE(invoke_key_matches("abcde", "abcd"));
    EXPECT_FALSE(invoke_key_matches("abcde", ""));
    EXPECT_FALSE(invoke_key_matches("abcde", "ABCDE"));
}
