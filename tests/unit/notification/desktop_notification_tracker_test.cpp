#include "notification/desktop_notification_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kole::notification {
namespace {

using platform::ToastEvent;
using Kind = ToastEvent::Kind;

platform::ToastRequest toast(std::uint64_t id, std::string tag = {}, std::string origin = "https://crm.example")
{
    platform::ToastRequest request;
    request.title = "t" + std::to_string(id);
    request.id = id;
    request.tag = std::move(tag);
    request.origin = std::move(origin);
    return request;
}

// "shown 1", "clicked 2 token", ...: events in a form that compares in one line.
std::vector<std::string> described(const std::vector<ToastEvent>& events)
{
    static const char* names[] = { "shown", "failed", "clicked", "closed" };
    std::vector<std::string> out;
    for (const auto& event : events) {
        auto text = std::string(names[static_cast<int>(event.kind)]) + " " + std::to_string(event.id);
        if (!event.activation_token.empty())
            text += " " + event.activation_token;
        out.push_back(text);
    }
    return out;
}

using Events = std::vector<std::string>;

TEST(DesktopNotificationTracker, AToastFromSendToClose)
{
    DesktopNotificationTracker tracker;
    auto send = tracker.submit(toast(1)).send;
    ASSERT_TRUE(send);
    EXPECT_EQ(send->request.id, 1u);
    EXPECT_EQ(send->replaces_id, 0u);
    EXPECT_EQ(described(tracker.accepted(1, 40).events), (Events{ "shown 1" }));
    tracker.activation_token(40, "startup_TIME5");
    tracker.activation_token(41, "not ours");
    EXPECT_EQ(described(tracker.action_invoked(40, "other-action")), Events{});
    EXPECT_EQ(described(tracker.action_invoked(41, "default")), Events{});
    EXPECT_EQ(described(tracker.action_invoked(40, "default")), (Events{ "clicked 1 startup_TIME5" }));
    EXPECT_EQ(described(tracker.action_invoked(40, "default")), (Events{ "clicked 1" }));
    EXPECT_EQ(described(tracker.closed(40)), (Events{ "closed 1" }));
    EXPECT_EQ(described(tracker.closed(40)), Events{});
    EXPECT_EQ(tracker.size(), 0u);
}

TEST(DesktopNotificationTracker, ARefusedToastFails)
{
    DesktopNotificationTracker tracker;
    ASSERT_TRUE(tracker.submit(toast(1)).send);
    EXPECT_EQ(described(tracker.refused(1).events), (Events{ "failed 1" }));
    EXPECT_EQ(described(tracker.accepted(1, 3).events), Events{});
    EXPECT_EQ(tracker.size(), 0u);
}

TEST(DesktopNotificationTracker, ASameTagReplacesTheShownOneUnderItsServerId)
{
    DesktopNotificationTracker tracker;
    ASSERT_TRUE(tracker.submit(toast(1, "chat")).send);
    EXPECT_EQ(described(tracker.accepted(1, 7).events), (Events{ "shown 1" }));
    auto other_origin = tracker.submit(toast(2, "chat", "https://other.example")).send;
    ASSERT_TRUE(other_origin);
    EXPECT_EQ(other_origin->replaces_id, 0u);
    auto replacing = tracker.submit(toast(3, "chat")).send;
    ASSERT_TRUE(replacing);
    EXPECT_EQ(replacing->replaces_id, 7u);
    EXPECT_EQ(described(tracker.accepted(3, 7).events), (Events{ "shown 3" }));
    EXPECT_EQ(described(tracker.action_invoked(7, "default")), (Events{ "clicked 3" }));
}

TEST(DesktopNotificationTracker, ARenotifyClosesTheOneItReplacesAndIsSentAnew)
{
    auto renotifying = [](std::uint64_t id) {
        auto request = toast(id, "call");
        request.renotify = true;
        return request;
    };
    DesktopNotificationTracker tracker;
    ASSERT_TRUE(tracker.submit(toast(1, "call")).send);
    EXPECT_EQ(described(tracker.accepted(1, 7).events), (Events{ "shown 1" }));
    // On screen: closed, then a new popup.
    auto send = tracker.submit(renotifying(2)).send;
    ASSERT_TRUE(send);
    EXPECT_EQ(send->replaces_id, 0u);
    EXPECT_EQ(send->close_first, std::optional<std::uint32_t>(7));
    EXPECT_EQ(described(tracker.closed(7)), Events{}) << "the closing of the replaced one is no event";
    EXPECT_EQ(described(tracker.accepted(2, 8).events), (Events{ "shown 2" }));
    // Waiting behind one on its way: the same once the server has named that one.
    ASSERT_TRUE(tracker.submit(toast(3, "call")).send);
    EXPECT_FALSE(tracker.submit(renotifying(4)).send);
    auto follow_up = tracker.accepted(3, 8);
    ASSERT_TRUE(follow_up.send);
    EXPECT_EQ(follow_up.send->request.id, 4u);
    EXPECT_EQ(follow_up.send->replaces_id, 0u);
    EXPECT_EQ(follow_up.send->close_first, std::optional<std::uint32_t>(8));
    // Without renotify the replacement stays in place.
    auto in_place = tracker.submit(toast(5, "call")).send;
    EXPECT_FALSE(in_place) << "4 is still on its way";
    EXPECT_EQ(described(tracker.accepted(4, 9).events), Events{});
    EXPECT_EQ(described(tracker.accepted(5, 9).events), (Events{ "shown 5" }));
}

TEST(DesktopNotificationTracker, ABurstOfOneTagSendsOnlyTheLatestBehindTheOneOnItsWay)
{
    DesktopNotificationTracker tracker;
    ASSERT_TRUE(tracker.submit(toast(1, "chat")).send);
    for (std::uint64_t id = 2; id <= 1000; ++id)
        EXPECT_FALSE(tracker.submit(toast(id, "chat")).send) << id;
    EXPECT_EQ(tracker.size(), 2u);
    auto follow_up = tracker.accepted(1, 9);
    EXPECT_EQ(described(follow_up.events), Events{}) << "replaced before anyone saw it";
    ASSERT_TRUE(follow_up.send);
    EXPECT_EQ(follow_up.send->request.id, 1000u);
    EXPECT_EQ(follow_up.send->replaces_id, 9u);
    EXPECT_EQ(described(tracker.accepted(1000, 9).events), (Events{ "shown 1000" }));
    EXPECT_EQ(tracker.size(), 1u);
}

TEST(DesktopNotificationTracker, WithdrawingAtEachStage)
{
    DesktopNotificationTracker tracker;
    // Shown: closed on the server; the server's report of it is not passed on.
    ASSERT_TRUE(tracker.submit(toast(1)).send);
    tracker.accepted(1, 11);
    auto shown = tracker.withdraw(1);
    EXPECT_EQ(shown.close, 11u);
    EXPECT_EQ(described(tracker.closed(11)), Events{});
    // On its way: closed as soon as the reply names it, without events.
    ASSERT_TRUE(tracker.submit(toast(2)).send);
    EXPECT_FALSE(tracker.withdraw(2).close);
    auto late = tracker.accepted(2, 12);
    EXPECT_EQ(late.close, 12u);
    EXPECT_EQ(described(late.events), Events{});
    // Held behind its tag: never sent.
    ASSERT_TRUE(tracker.submit(toast(3, "chat")).send);
    EXPECT_FALSE(tracker.submit(toast(4, "chat")).send);
    EXPECT_FALSE(tracker.withdraw(4).close);
    auto first = tracker.accepted(3, 13);
    EXPECT_FALSE(first.send);
    EXPECT_EQ(described(first.events), (Events{ "shown 3" }));
    // Unknown: nothing.
    EXPECT_FALSE(tracker.withdraw(99).close);
    EXPECT_EQ(tracker.size(), 1u);
}

TEST(DesktopNotificationTracker, ARestartedServerKnowsNoneOfTheOldIds)
{
    DesktopNotificationTracker tracker;
    ASSERT_TRUE(tracker.submit(toast(1, "chat")).send);
    tracker.accepted(1, 5);
    ASSERT_TRUE(tracker.submit(toast(2)).send);
    tracker.server_restarted();
    EXPECT_EQ(tracker.size(), 0u);
    EXPECT_EQ(described(tracker.closed(5)), Events{});
    EXPECT_EQ(described(tracker.accepted(2, 6).events), Events{});
    auto fresh = tracker.submit(toast(3, "chat")).send;
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->replaces_id, 0u);
}

TEST(DesktopNotificationTracker, StaysBoundedWhenTheServerNeverReportsClosingAndReportsThoseItPushesOut)
{
    DesktopNotificationTracker tracker;
    Events pushed_out;
    auto submit = [&](platform::ToastRequest request) {
        auto follow_up = tracker.submit(std::move(request));
        for (auto& each : described(follow_up.events))
            pushed_out.push_back(each);
        return follow_up.send.has_value();
    };
    // The oldest: one shown, one withdrawn on its way (the page knows), one on its way
    // with another of its tag held behind it.
    ASSERT_TRUE(submit(toast(1)));
    tracker.accepted(1, 101);
    ASSERT_TRUE(submit(toast(2)));
    tracker.withdraw(2);
    ASSERT_TRUE(submit(toast(3, "chat")));
    EXPECT_FALSE(submit(toast(4, "chat")));
    const std::uint32_t last = 3 * DesktopNotificationTracker::limit;
    for (std::uint32_t id = 5; id <= last; ++id) {
        ASSERT_TRUE(submit(toast(id)));
        tracker.accepted(id, id + 100);
    }
    EXPECT_EQ(tracker.size(), DesktopNotificationTracker::limit);
    Events expected;
    for (std::uint32_t id = 1; id <= last - DesktopNotificationTracker::limit; ++id) {
        if (id != 2)
            expected.push_back("closed " + std::to_string(id));
    }
    EXPECT_EQ(pushed_out, expected);
    EXPECT_EQ(described(tracker.closed(101)), Events{}) << "the oldest are forgotten";
    auto late = tracker.accepted(3, 103);
    EXPECT_EQ(described(late.events), Events{});
    EXPECT_FALSE(late.send) << "the one held behind it went with it";
    EXPECT_TRUE(submit(toast(last + 1, "chat"))) << "the tag is free again";
}

}  // namespace
}  // namespace kole::notification
