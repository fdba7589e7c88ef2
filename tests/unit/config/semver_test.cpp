#include "config/semver.h"

#include <gtest/gtest.h>

using kole::config::parse_semver;

TEST(SemVer, ParsesFullVersions)
{
    struct Case {
        const char* text;
        std::uint64_t major, minor, patch;
        const char* pre;
        const char* build;
    } cases[] = {
        {"1.0.0", 1, 0, 0, "", ""},
        {"0.12.345", 0, 12, 345, "", ""},
        {"1.0.0-alpha.1", 1, 0, 0, "alpha.1", ""},
        {"1.0.0+build.5", 1, 0, 0, "", "build.5"},
        {"2.3.4-rc.0+sha.0a1", 2, 3, 4, "rc.0", "sha.0a1"},
    };
    for (const auto& c : cases) {
        auto version = parse_semver(c.text);
        ASSERT_TRUE(version.ok()) << c.text;
        EXPECT_EQ(version->major, c.major) << c.text;
        EXPECT_EQ(version->minor, c.minor) << c.text;
        EXPECT_EQ(version->patch, c.patch) << c.text;
        EXPECT_EQ(version->pre_release, c.pre) << c.text;
        EXPECT_EQ(version->build, c.build) << c.text;
        EXPECT_EQ(version->to_string(), c.text);
    }
}

TEST(SemVer, RejectsMalformedVersions)
{
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "a.b.c",
                             "1.0.0+", "1.0.0 ", "-1.0.0", "1.0.x", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(parse_semver(text).ok()) << text;
    }
}
