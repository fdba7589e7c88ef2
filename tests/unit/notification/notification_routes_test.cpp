/*
 * Checks how a page's listener text is parsed and how a toast's id leads back to the page that
 * asked for it. The route tests register a source, keep the id that add returns and feed events
 * with that id to route, whose delivery is empty once the id is no longer known.
 */
#include "notification/notification_routes.h"

#include <gtest/gtest.h>

namespace kole::notification {
namespace {

using Kind = platform::ToastEvent::Kind;

TEST(PageListener, ReadsCallbackAndToken)
{
    struct Case {
        const char* text;
        std::optional<PageListener> expected;
    };
    // 4294967295 is the largest 32-bit unsigned value, so the next row, one higher, must be
    // refused rather than wrap to 0. A token of 32 hex digits passes and one of 33 fails.
    const Case cases[] = {
        { "7:00ab", PageListener { 7, "00ab" } },
        { "4294967295:0123456789abcdef0123456789abcdef", PageListener { 4294967295u, "0123456789abcdef0123456789abcdef" } },
        { "4294967296:ab", std::nullopt },
        { "7:", std::nullopt },
        { ":ab", std::nullopt },
        { "7", std::nullopt },
        { "-7:ab", std::nullopt },
        { "7:AB", std::nullopt },
        { "7:ab:cd", std::nullopt },
        { "7:0123456789abcdef0123456789abcdef0", std::nullopt },
        { " 7:ab", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_page_listener(c.text), c.expected) << c.text;
}

NotificationSource from(std::string origin, std::string tag = {}, bool listens = true)
{
    NotificationSource source { "main", std::move(origin), std::nullopt, std::move(tag) };
    if (listens)
        source.listener = PageListener { 3, "ab" };
    return source;
}

TEST(NotificationRoutes, FinalEventsEndTheRoute)
{
    for (auto final_kind : { Kind::closed, Kind::failed }) {
        NotificationRoutes routes;
        const auto id = routes.add(from("https://crm.example"));
        auto routed = routes.route({ final_kind, id, {} });
        ASSERT_TRUE(routed.delivery);
        EXPECT_EQ(routed.delivery->type, final_kind == Kind::closed ? "close" : "error");
        // The click comes after the final event, so the entry must already be gone.
        EXPECT_FALSE(routes.route({ Kind::clicked, id, {} }).delivery);
        EXPECT_EQ(routes.size(), 0u);
    }
}

TEST(NotificationRoutes, StaysBounded)
{
    NotificationRoutes routes;
    for (std::size_t i = 0; i < 2 * NotificationRoutes::limit; ++i)
        routes.add(from("https://crm.example"));
    EXPECT_EQ(routes.size(), NotificationRoutes::limit);
    // Ids count up from 1, so the oldest has been dropped while the newest, 2 * limit, still
    // routes.
    EXPECT_FALSE(routes.route({ Kind::shown, 1, {} }).delivery);
    EXPECT_TRUE(routes.route({ Kind::shown, 2 * NotificationRoutes::limit, {} }).delivery);
}

}  // namespace
}  // namespace kole::notification
