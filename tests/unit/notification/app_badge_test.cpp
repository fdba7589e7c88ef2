// The badge command's count: what a page can write exactly, and nothing a launcher
// would take as another number.

#include "notification/app_badge.h"

#include <gtest/gtest.h>

namespace kole::notification {
namespace {

using platform::AppBadge;

const std::string prefix = "invalid args `count` for command `set_app_badge`: ";

TEST(AppBadgeCommand, TakesCountsAPageWritesExactly)
{
    const struct {
        const char* body;
        AppBadge badge;
    } cases[] = {
        {R"({"count": 1})", {AppBadge::Kind::count, 1}},
        {R"({"count": 9007199254740991})", {AppBadge::Kind::count, 9007199254740991}},
        {R"({"count": 0})", {}},
        {R"({})", {AppBadge::Kind::mark, 0}},
        {R"({"count": null})", {AppBadge::Kind::mark, 0}},
    };
    for (const auto& c : cases) {
        auto badge = read_app_badge(bridge::Json::parse(c.body));
        ASSERT_TRUE(badge) << c.body << ": " << badge.error().message();
        EXPECT_EQ(*badge, c.badge) << c.body;
    }
}

// A count past 2^53 - 1 reached the launcher as a negative number.
TEST(AppBadgeCommand, RefusesWhatIsNoCountAPageCanWrite)
{
    const struct {
        const char* body;
        const char* reason;
    } cases[] = {
        {R"({"count": -1})", "invalid value: integer `-1`, expected u64"},
        {R"({"count": 1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"count": "7"})", "invalid type: string \"7\", expected u64"},
        {R"({"count": 9007199254740992})", "invalid value: integer `9007199254740992`, expected u64 of at most 2^53 - 1"},
        {R"({"count": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected u64 of at most 2^53 - 1"},
        {R"({"count": 18446744073709549568})",
         "invalid value: integer `18446744073709549568`, expected u64 of at most 2^53 - 1"},
        {R"({"count": 18446744073709551615})",
         "invalid value: integer `18446744073709551615`, expected u64 of at most 2^53 - 1"},
        {R"({"count": 9223372036854775808.0})", "invalid type: floating point `9.223372036854776e+18`, expected u64"},
    };
    for (const auto& c : cases) {
        auto badge = read_app_badge(bridge::Json::parse(c.body));
        ASSERT_FALSE(badge) << c.body;
        EXPECT_EQ(badge.error().message(), prefix + c.reason) << c.body;
    }
}

}  // namespace
}  // namespace kole::notification
