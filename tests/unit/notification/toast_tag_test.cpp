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

    // Within 16 characters, which every build of Windows takes; a longer origin is
    // hashed, and two such stay apart.
    struct Group {
        std::string origin;
        std::string group;  // empty: hashed, starting with `start`
        std::string start;
    };
    const std::string long_host = "https://" + std::string(100, 'h') + ".example";
    const Group groups[] = {
        {"https://crm.lumeqra.co", "crm.lumeqra.co", ""},
        {"https://sixteen.chars.x", "sixteen.chars.x", ""},
        {"", "", ""},
        {"http://127.0.0.1:8000", "", "ht~"},
        {long_host, "", "hh~"},
        {long_host + ":8443", "", "hh~"},
    };
    std::set<std::string> hashed;
    for (const auto& g : groups) {
        SCOPED_TRACE(g.origin);
        const auto group = toast_group(g.origin);
        EXPECT_EQ(group, toast_group(g.origin));
        if (!g.group.empty() || g.origin.empty()) {
            EXPECT_EQ(group, g.group);
            continue;
        }
        EXPECT_EQ(group.size(), toast_tag_limit);
        EXPECT_TRUE(group.starts_with(g.start)) << group;
        hashed.insert(group);
    }
    EXPECT_EQ(hashed.size(), 3u);
}

}  // namespace
}  // namespace kole::notification
