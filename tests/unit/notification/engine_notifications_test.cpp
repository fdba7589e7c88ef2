// The engine's own notifications through the shell's delivery, and the badge command.

#include "notification/notification_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kole::notification {
namespace {

using bridge::Json;
using platform::AppBadge;
using platform::ToastEvent;

class RecordingDelivery : public platform::ToastDelivery {
public:
    Result<void> show_toast(const platform::ToastRequest& request) override
    {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        return {};
    }
    void set_event_sink(platform::ToastEventSink given) override { sink = std::move(given); }
    void withdraw(std::uint64_t id) override
    {
        std::lock_guard lock(mutex);
        withdrawn.push_back(id);
    }
    // Waits for the workers that hand the toasts off.
    std::vector<platform::ToastRequest> shown(std::size_t count)
    {
        for (int turn = 0; turn < 500; ++turn) {
            {
                std::lock_guard lock(mutex);
                if (requests.size() >= count)
                    return requests;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard lock(mutex);
        return requests;
    }

    std::mutex mutex;
    std::vector<platform::ToastRequest> requests;
    std::vector<std::uint64_t> withdrawn;
    platform::ToastEventSink sink;
};

struct Heard {
    int clicks = 0;
    int closes = 0;
    int shows = 0;
};

platform::EngineNotificationEvents listening(Heard& heard)
{
    return {[&heard] { ++heard.clicks; }, [&heard] { ++heard.closes; }, [&heard] { ++heard.shows; }};
}

struct EngineFixture : testing::Test {
    std::shared_ptr<RecordingDelivery> delivery = std::make_shared<RecordingDelivery>();
    NotificationService service {"Product", delivery};
    std::vector<std::string> raised;
    std::vector<std::pair<std::string, AppBadge>> badges;

    EngineFixture()
    {
        NotificationHost host;
        host.bring_to_front = [this](const std::string& label, const std::string&) { raised.push_back(label); };
        host.set_badge = [this](const std::string& label, const AppBadge& badge) { badges.emplace_back(label, badge); };
        service.connect(std::move(host));
    }
    void report(ToastEvent::Kind kind, std::uint64_t id) { delivery->sink({kind, id, ""}); }
};

platform::EngineNotification made_by_engine(std::string title, std::string tag = "")
{
    return {"main", "https://crm.example", std::move(title), "body of " + tag, std::move(tag)};
}

TEST_F(EngineFixture, ShownThroughTheSameDeliveryAndClicksGoBackToTheEngine)
{
    Heard heard;
    auto made = made_by_engine("From a worker", "w");
    made.require_interaction = true;
    made.renotify = true;
    const auto id = service.engine_notifications()->show(std::move(made), listening(heard));
    auto requests = delivery->shown(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, id);
    EXPECT_EQ(requests[0].title, "From a worker");
    EXPECT_EQ(requests[0].body, "body of w");
    EXPECT_EQ(requests[0].tag, "w");
    EXPECT_EQ(requests[0].origin, "https://crm.example");
    EXPECT_TRUE(requests[0].require_interaction);
    EXPECT_TRUE(requests[0].renotify);

    EXPECT_EQ(heard.shows, 0);
    report(ToastEvent::Kind::shown, id);
    EXPECT_EQ(heard.shows, 1);
    report(ToastEvent::Kind::clicked, id);
    EXPECT_EQ(heard.clicks, 1);
    EXPECT_EQ(raised, std::vector<std::string> {"main"});  // the window comes forward
    report(ToastEvent::Kind::closed, id);
    report(ToastEvent::Kind::closed, id);
    report(ToastEvent::Kind::clicked, id);
    EXPECT_EQ(heard.closes, 1);
    EXPECT_EQ(heard.clicks, 1);
}

TEST_F(EngineFixture, WithdrawnByTheEngineLeavesTheDesktopWithoutTellingItBack)
{
    Heard heard;
    auto engine = service.engine_notifications();
    const auto id = engine->show(made_by_engine("Reminder"), listening(heard));
    delivery->shown(1);
    engine->withdraw(id);
    engine->withdraw(id);
    report(ToastEvent::Kind::closed, id);
    EXPECT_EQ(delivery->withdrawn, std::vector<std::uint64_t> {id});
    EXPECT_EQ(heard.closes, 0);
}

TEST_F(EngineFixture, TheSameTagClosesTheEarlierOne)
{
    Heard first;
    Heard second;
    auto engine = service.engine_notifications();
    const auto older = engine->show(made_by_engine("First", "call"), listening(first));
    const auto newer = engine->show(made_by_engine("Second", "call"), listening(second));
    EXPECT_EQ(first.closes, 1);
    EXPECT_EQ(second.closes, 0);
    delivery->shown(2);
    report(ToastEvent::Kind::clicked, older);
    report(ToastEvent::Kind::clicked, newer);
    EXPECT_EQ(first.clicks, 0);
    EXPECT_EQ(second.clicks, 1);
}

TEST_F(EngineFixture, LetsGoOfEachNotificationAndItsTagWhenItEnds)
{
    auto engine = service.engine_notifications();
    std::vector<Heard> heard(4);
    // Fresh tags, one ended each way; the last is replaced by its tag's next.
    const auto closed = engine->show(made_by_engine("Closed", "a"), listening(heard[0]));
    const auto failed = engine->show(made_by_engine("Failed", "b"), listening(heard[1]));
    const auto withdrawn = engine->show(made_by_engine("Withdrawn", "c"), listening(heard[2]));
    engine->show(made_by_engine("Replaced", "d"), listening(heard[3]));
    Heard last;
    const auto replacing = engine->show(made_by_engine("Replacing", "d"), listening(last));
    delivery->shown(5);
    EXPECT_EQ(engine->followed(), 4u);
    EXPECT_EQ(engine->followed_tags(), 4u);
    report(ToastEvent::Kind::closed, closed);
    report(ToastEvent::Kind::failed, failed);
    engine->withdraw(withdrawn);
    EXPECT_EQ(engine->followed(), 1u);
    EXPECT_EQ(engine->followed_tags(), 1u);
    report(ToastEvent::Kind::closed, replacing);
    EXPECT_EQ(engine->followed(), 0u);
    EXPECT_EQ(engine->followed_tags(), 0u);
    EXPECT_EQ((std::vector<int> {heard[0].closes, heard[1].closes, heard[2].closes, heard[3].closes, last.closes}),
              (std::vector<int> {1, 1, 0, 1, 1}));
}

bridge::InvokeResponse badge_call(NotificationService& service, Json body)
{
    bridge::InvokeRequest request;
    request.cmd = "plugin:notification|set_app_badge";
    request.body = std::move(body);
    request.page_url = Url::parse("https://crm.example/").value();
    request.webview_label = "main";
    std::promise<bridge::InvokeResponse> answer;
    bridge::Responder responder = [&answer](bridge::InvokeResponse response) { answer.set_value(std::move(response)); };
    EXPECT_TRUE(service.handle_command("set_app_badge", request, responder));
    return answer.get_future().get();
}

TEST_F(EngineFixture, TheBadgeCommandReadsCountMarkAndNone)
{
    const struct {
        Json args;
        AppBadge badge;
    } cases[] = {
        {{{"count", 5}}, {AppBadge::Kind::count, 5}},
        {{{"count", 120}}, {AppBadge::Kind::count, 120}},
        {Json::object(), {AppBadge::Kind::mark, 0}},
        {{{"count", nullptr}}, {AppBadge::Kind::mark, 0}},
        {{{"count", 0}}, {}},
    };
    for (const auto& each : cases) {
        badges.clear();
        auto answer = badge_call(service, each.args);
        ASSERT_TRUE(std::holds_alternative<bridge::InvokeOkJson>(answer)) << each.args.dump();
        ASSERT_EQ(badges.size(), 1u) << each.args.dump();
        EXPECT_EQ(badges[0].first, "main");
        EXPECT_EQ(badges[0].second, each.badge) << each.args.dump();
    }
    for (const Json& bad : {Json {{"count", -1}}, Json {{"count", "lots"}}, Json {{"count", 1.5}}}) {
        badges.clear();
        auto answer = badge_call(service, bad);
        EXPECT_TRUE(std::holds_alternative<bridge::InvokeFailure>(answer)) << bad.dump();
        EXPECT_TRUE(badges.empty()) << bad.dump();
    }
}

}  // namespace
}  // namespace kole::notification
