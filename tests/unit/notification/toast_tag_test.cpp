#include "notification/toast_tag.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace kole::notification {
namespace {

TEST(ToastTag, FitsWindowsLimitsAndStaysDistinct)
{
    const std::string tags[] = {"a", "b", "deal-1", "deal-2", std::string(1000, 'x'), std::string(1000, 'x') + "y",
                                "n\xC3\xA4her"};
    std::set<std::string> seen;
    for (const auto& tag : tags) {
        const auto value = toast_tag(tag);
        EXPECT_EQ(value.size(), 16u) << tag;
        EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(value, toast_tag(tag));
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), std::size(tags));
    EXPECT_EQ(toast_tag(""), "");
    // The same on every run and build: toasts of an earlier run are replaced too.
    EXPECT_EQ(toast_tag("a"), "af63dc4c8601ec8c");

    struct Group {
        std::string origin;
        std::string group;
    };
    const std::string long_host = "https://" + std::string(100, 'h') + ".example";
    const Group groups[] = {
        {"https://crm.lumeqra.co", "crm.lumeqra.co"},
        {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
        {"", ""},
    };
    for (const auto& g : groups)
        EXPECT_EQ(toast_group(g.origin), g.group);
    const auto one = toast_group(long_host);
    const auto other = toast_group(long_host + ":8443");
    EXPECT_EQ(one.size(), toast_tag_limit);
    EXPECT_EQ(other.size(), toast_tag_limit);
    EXPECT_NE(one, other);
    EXPECT_EQ(one, toast_group(long_host));
}

}  // namespace
}  // namespace kole::notification
