/*
 * Runs the notification service against a fake toast platform and checks both directions: page
 * commands that turn into toast requests, and toast events that turn into page scripts or bring a
 * window forward. Commands go through the call helpers, which wait for the responder's answer.
 * Events enter through report on the fake, which passes them to the sink it was given. Later
 * fixtures connect recording callbacks or add an icon store over a temporary folder. A new service
 * gives out ids from 1, so the tests write ids as literals.
 */
#include "notification/notification_service.h"

#include "config/naming.h"
#include "plain_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kole::notification {
namespace {

using bridge::Json;
using platform::ToastDelivery;
using platform::ToastRequest;

// Plays the platform's part: it records requests and withdrawals and, when built with a failure
// text, answers show_toast with that text as an error. One mutex guards the records and the sink,
// so calls may come from a thread other than the one that reads the records.
class FakeDelivery : public ToastDelivery {
public:
    explicit FakeDelivery(std::optional<std::string> failure = std::nullopt) : m_failure(std::move(failure)) {}

    Result<void> show_toast(const ToastRequest& request) override
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the failure is returned, so requests() also counts toasts that were
        // refused.
        m_requests.push_back(request);
        if (m_failure)
            return Error(*m_failure);
        return {};
    }

    // Returns a copy made under the lock, so a caller can go on reading it while further toasts
    // arrive.
    std::vector<ToastRequest> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void set_event_sink(platform::ToastEventSink sink) override
    {
        std::lock_guard lock(m_mutex);
        m_sink = std::move(sink);
    }

    void withdraw(std::uint64_t id) override
    {
        std::lock_guard lock(m_mutex);
        m_withdrawn.push_back(id);
    }

    // What the platform reports about a toast, as it would from one of its threads.
    void report(platform::ToastEvent event)
    {
        // The sink is copied under the lock and called after the lock is released. The service may
        // call back into withdraw from there, and locking this non-recursive mutex twice on one
        // thread is undefined behavior, typically a deadlock.
        platform::ToastEventSink sink;
        {
            std::lock_guard lock(m_mutex);
            sink = m_sink;
        }
        // Without a sink this records a failure and leaves report only; the calling test goes on,
        // because a fatal assertion returns just from the function it stands in.
        ASSERT_TRUE(sink);
        sink(event);
    }

    std::vector<std::uint64_t> withdrawn()
    {
        std::lock_guard lock(m_mutex);
        return m_withdrawn;
    }

private:
    std::optional<std::string> m_failure;
    std::mutex m_mutex;
    std::vector<ToastRequest> m_requests;
    platform::ToastEventSink m_sink;
    std::vector<std::uint64_t> m_withdrawn;
};

// Runs one command through the service and waits for its answer.
bridge::InvokeRequest page_request(const std::string& command, bridge::InvokeBody body,
                                   const std::string& page = "https://crm.example/deals",
                                   std::optional<std::string> listener = std::nullopt)
{
    bridge::InvokeRequest request;
    // Gives for example "plugin:notification|notify"; call later cuts the part after the bar out
    // again as the command name.
    request.cmd = "plugin:notification|" + command;
    request.body = std::move(body);
    request.page_url = Url::parse(page).value();
    request.webview_label = "main";
    // With no listener the header is left out altogether. That is a different input from a header
    // whose text does not parse, and the event tests use both.
    if (listener)
        request.headers.emplace_back(std::string(naming::notification_events_header), *listener);
    return request;
}

// Hands the request to the service and blocks until the responder has been called. The wait has no
// time limit, so this suits only commands that the service accepts and answers; declined ones are
// tested with handle_command directly.
bridge::InvokeResponse call(NotificationService& service, bridge::InvokeRequest request)
{
    // Shared, so that the responder's lambda stays copyable and the promise lives until both this
    // call and the service have let go of it.
    auto answer = std::make_shared<std::promise<bridge::InvokeResponse>>();
    auto future = answer->get_future();
    // In "plugin:notification|notify" the bar is at index 19, so the name starts at 20. With no
    // bar, find gives npos, npos + 1 wraps to 0 and the whole text is used.
    const auto command = request.cmd.substr(request.cmd.find('|') + 1);
    bridge::Responder responder = [answer](bridge::InvokeResponse response) { answer->set_value(std::move(response)); };
    EXPECT_TRUE(service.handle_command(command, request, responder));
    return future.get();
}

bridge::InvokeResponse call(NotificationService& service, const std::string& command, bridge::InvokeBody body)
{
    return call(service, page_request(command, std::move(body)));
}

// Anything but a JSON success yields a marker text instead of a failure here, so the caller's
// comparison fails and prints the marker.
std::string ok_text(const bridge::InvokeResponse& response)
{
    const auto* ok = std::get_if<bridge::InvokeOkJson>(&response);
    return ok ? ok->json : "(not a JSON success)";
}

// Gives the text only when the failure's value is a JSON string; a failure of another JSON type
// yields the marker as well.
std::string failure_text(const bridge::InvokeResponse& response)
{
    const auto* failure = std::get_if<bridge::InvokeFailure>(&response);
    return failure && failure->value.is_string() ? failure->value.get<std::string>() : "(not a text failure)";
}

// delivery must stay declared before service: members are initialised in order, and service's
// initializer reads it. GoogleTest builds a new fixture for each test, so records and ids start
// afresh.
struct ServiceFixture : testing::Test {
    std::shared_ptr<FakeDelivery> delivery = std::make_shared<FakeDelivery>();
    NotificationService service{ "Product", delivery };
};

using NotificationServiceTest = ServiceFixture;

TEST_F(NotificationServiceTest, IsNamedNotification) { EXPECT_EQ(service.name(), "notification"); }

// Declining must leave everything usable for the caller: handle_command returns false, the body
// still equals what was set, and the responder is neither emptied nor called.
TEST_F(NotificationServiceTest, DeclinesCommandsWithoutHandler)
{
    const char* names[] = { "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                            "get_pending", "list_channels", "permission_state", "register_action_types",
                            "register_listener",
                            // Names are exact.
                            "Notify", "notify ", "is-permission-granted", "requestPermission", "" };
    for (const char* name : names) {
        bridge::InvokeRequest request;
        request.body = Json{ { "options", Json::object() } };
        bool called = false;
        bridge::Responder responder = [&called](bridge::InvokeResponse) { called = true; };
        EXPECT_FALSE(service.handle_command(name, request, responder)) << name;
        EXPECT_TRUE(static_cast<bool>(responder)) << name;
        EXPECT_EQ(std::get<Json>(request.body), (Json{ { "options", Json::object() } })) << name;
        EXPECT_FALSE(called) << name;
    }
    EXPECT_TRUE(delivery->requests().empty());
}

// The answer is JSON text, so the word arrives inside quotes. An unrelated key in the arguments
// makes no difference.
TEST_F(NotificationServiceTest, RequestPermissionAnswersGranted)
{
    EXPECT_EQ(ok_text(call(service, "request_permission", Json::object())), "\"granted\"");
    EXPECT_EQ(ok_text(call(service, "request_permission", Json{ { "any", 1 } })), "\"granted\"");
}

TEST_F(NotificationServiceTest, IsPermissionGrantedAnswersTrue)
{
    EXPECT_EQ(ok_text(call(service, "is_permission_granted", Json::object())), "true");
}

TEST_F(NotificationServiceTest, NotifyAnswersTheIdAndDelivers)
{
    auto options = Json{ { "title", "Hi" }, { "body", "There" }, { "sound", "IM" }, { "tag", "t" }, { "silent", true } };
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", options } })), "1");
    // A number as tag is ignored and the toast still goes out, whereas a number as title is an
    // argument error, as NotifyArgumentFailures shows.
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", { { "tag", 5 } } } })), "2");
    auto requests = delivery->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Hi");
    EXPECT_EQ(requests[0].body, "There");
    EXPECT_EQ(requests[0].sound, "IM");
    EXPECT_EQ(requests[0].id, 1u);
    EXPECT_EQ(requests[0].tag, "t");
    EXPECT_EQ(requests[0].origin, "https://crm.example");
    EXPECT_EQ(requests[1].id, 2u);
    EXPECT_EQ(requests[1].tag, "");  // a tag that is no text is no tag
}

TEST_F(NotificationServiceTest, RequireInteractionAndRenotifyCountAsThePageCountsThem)
{
    struct Case {
        Json options;
        bool require_interaction;
        bool renotify;
    };
    // The flags follow JavaScript's idea of truth: 1, 0.5, "yes" and even an empty array count as
    // true, while 0, "" and null count as false. renotify needs a tag that is not empty as well,
    // so true on its own comes out as false.
    const Case cases[] = {
        { Json::object(), false, false },
        { { { "requireInteraction", true }, { "renotify", true }, { "tag", "call" } }, true, true },
        { { { "requireInteraction", 1 }, { "renotify", "yes" }, { "tag", "call" } }, true, true },
        { { { "requireInteraction", 0.5 }, { "renotify", Json::array() }, { "tag", "call" } }, true, true },
        { { { "requireInteraction", false }, { "renotify", false }, { "tag", "call" } }, false, false },
        { { { "requireInteraction", 0 }, { "renotify", "" }, { "tag", "call" } }, false, false },
        { { { "requireInteraction", nullptr }, { "renotify", nullptr } }, false, false },
        // Without a tag there is nothing to replace.
        { { { "renotify", true } }, false, false },
        { { { "renotify", true }, { "tag", "" } }, false, false },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ok_text(call(service, "notify", Json{ { "options", c.options } })),
                  std::to_string(delivery->requests().size() + 1));
        // A copy, because requests() returns a temporary vector that is destroyed at the end of
        // this statement.
        const auto request = delivery->requests().back();
        EXPECT_EQ(request.require_interaction, c.require_interaction) << c.options.dump();
        EXPECT_EQ(request.renotify, c.renotify) << c.options.dump();
    }
    // The positional form has no place for them.
    ASSERT_TRUE(std::holds_alternative<bridge::InvokeOkJson>(call(service, "notify", Json{ { "options", Json::array() } })));
    EXPECT_FALSE(delivery->requests().back().require_interaction);
}

// A missing title and a null title are treated alike: both take the name given to the constructor.
// Body and sound have no such fallback and stay empty optionals rather than turning into empty
// strings.
TEST_F(NotificationServiceTest, NotifyFallsBackToTheProductName)
{
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", Json::object() } })), "1");
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", { { "title", nullptr } } } })), "2");
    auto requests = delivery->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.title, "Product");
        EXPECT_FALSE(request.body.has_value());
        EXPECT_FALSE(request.sound.has_value());
    }
}

// With no product name there is nothing to fall back on, so the title stays unset and the
// notification is delivered all the same.
TEST(NotificationService, NotifyWithoutProductNameHasNoTitle)
{
    auto delivery = std::make_shared<FakeDelivery>();
    NotificationService service(std::nullopt, delivery);
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", { { "body", "b" } } } })), "1");
    ASSERT_EQ(delivery->requests().size(), 1u);
    EXPECT_FALSE(delivery->requests()[0].title.has_value());
}

// The error text from show_toast must come back to the page unchanged, as a JSON string.
TEST(NotificationService, DeliveryFailureReachesThePage)
{
    auto delivery = std::make_shared<FakeDelivery>("No such file or directory");
    NotificationService service("Product", delivery);
    EXPECT_EQ(failure_text(call(service, "notify", Json{ { "options", { { "title", "t" } } } })),
              "No such file or directory");
}

TEST_F(NotificationServiceTest, NotifyArgumentFailures)
{
    struct Case {
        const char* name;
        bridge::InvokeBody body;
        std::string text;
    };
    const std::string prefix = "invalid args `options` for command `notify`: ";
    // An array as payload is reported like an object without the key, not as a wrong type. The
    // last row's id is one above the largest i32, 2147483647, so it fails on its value and not on
    // its type.
    const Case cases[] = {
        { "no_options_key", Json::object(), prefix + "command notify missing required key options" },
        { "other_keys_only", Json{ { "title", "t" } }, prefix + "command notify missing required key options" },
        { "payload_not_object", Json::array(), prefix + "command notify missing required key options" },
        { "bytes_payload", bridge::Bytes{ 1, 2, 3 },
          prefix + "command notify expected a value for key options but the IPC call used a bytes payload" },
        { "null_options", Json{ { "options", nullptr } }, prefix + "invalid type: null, expected " },
        { "text_options", Json{ { "options", "hello" } }, prefix + "invalid type: string \"hello\", expected " },
        { "silent_null", Json{ { "options", { { "silent", nullptr } } } },
          prefix + "invalid type: null, expected a boolean" },
        { "title_number", Json{ { "options", { { "title", 5 } } } },
          prefix + "invalid type: integer `5`, expected a string" },
        { "id_too_big", Json{ { "options", { { "id", 2147483648u } } } },
          prefix + "invalid value: integer `2147483648`, expected i32" },
    };
    for (const auto& c : cases) {
        auto text = failure_text(call(service, "notify", c.body));
        // Compares only as many characters as the row holds, which lets a row such as null_options
        // stop after "expected " and leave the rest of the message open. A shorter answer still
        // fails.
        EXPECT_EQ(text.substr(0, c.text.size()), c.text) << c.name << ": " << text;
    }
    // None of the refused arguments may have got as far as the platform.
    EXPECT_TRUE(delivery->requests().empty());
}

TEST(NotificationService, ManyNotifiesAllAnswered)
{
    auto delivery = std::make_shared<FakeDelivery>();
    NotificationService service("Product", delivery);
    std::vector<std::future<bridge::InvokeResponse>> answers;
    // Every request is handed over before the first answer is read, and each has its own promise,
    // so the answers may arrive in any order.
    for (int i = 0; i < 32; ++i) {
        auto answer = std::make_shared<std::promise<bridge::InvokeResponse>>();
        answers.push_back(answer->get_future());
        bridge::InvokeRequest request;
        request.body = Json{ { "options", { { "title", std::to_string(i) } } } };
        request.page_url = Url::parse("https://crm.example/").value();
        bridge::Responder responder = [answer](bridge::InvokeResponse response) { answer->set_value(std::move(response)); };
        ASSERT_TRUE(service.handle_command("notify", request, responder));
    }
    // A set, so an id given out twice would leave fewer than 32 entries.
    std::set<std::string> ids;
    for (auto& answer : answers)
        ids.insert(ok_text(answer.get()));
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(delivery->requests().size(), 32u);
}

using Kind = platform::ToastEvent::Kind;
using Sent = std::pair<std::string, std::string>;  // label and script, or label and token

// Connects the service to callbacks that only record: scripts takes what would run in a webview,
// and raised takes each demand to bring a window forward, with its token. No script is run, so the
// tests compare script text.
struct ConnectedService : ServiceFixture {
    ConnectedService()
    {
        service.connect({ [this](const std::string& label, std::string script) { scripts.emplace_back(label, script); },
                          [this](const std::string& label, const std::string& token) { raised.emplace_back(label, token); },
                          {} });
    }

    std::string notify_from(const std::string& page, std::optional<std::string> listener)
    {
        return ok_text(call(service, page_request("notify", Json{ { "options", { { "title", "t" } } } }, page,
                                                  std::move(listener))));
    }

    std::string command(const std::string& name, std::uint64_t id, const std::string& page = "https://crm.example/")
    {
        return ok_text(call(service, page_request(name, Json{ { "id", id } }, page)));
    }

    std::vector<Sent> scripts;
    std::vector<Sent> raised;
};

using NotificationEventsTest = ConnectedService;

TEST_F(NotificationEventsTest, EventsReachTheListeningPageOnlyAndTheWindowComesForwardOncePerClick)
{
    EXPECT_EQ(notify_from("https://crm.example/deals", "7:00ab12cd"), "1");
    // The listener text "7:00ab12cd" splits into callback 7 and token 00ab12cd. The callback
    // follows the origin in the script's call, and the token goes into the event object. The
    // comparison is on text, so the order of the object's keys matters too.
    const std::string call_prefix = "(\"https://crm.example\", 7, ";
    delivery->report({ Kind::shown, 1, {} });
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].first, "main");
    EXPECT_TRUE(scripts[0].second.ends_with(call_prefix + R"({"id":1,"token":"00ab12cd","type":"show"});)"))
        << scripts[0].second;

    // The click brings a token of the platform's own, distinct from the listener's. It does not
    // appear in the script; the service holds it until the page's show command, when it turns up
    // in raised.
    delivery->report({ Kind::clicked, 1, "startup-token" });
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_TRUE(scripts[1].second.ends_with(call_prefix + R"({"id":1,"token":"00ab12cd","type":"click"});)"));
    EXPECT_TRUE(raised.empty()) << "the page decides first";

    // Only the page that made the notification may let the click through, and once.
    EXPECT_EQ(command("show", 1, "https://other.example/"), "null");
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(command("show", 1), "null");
    // The second show finds the click already used up. It answers null just the same, so only the
    // single entry in raised tells the two apart.
    EXPECT_EQ(command("show", 1), "null");
    EXPECT_EQ(raised, (std::vector<Sent>{ { "main", "startup-token" } }));

    // Likewise for taking it back; afterwards it reports nothing more.
    EXPECT_EQ(command("remove_active", 1, "https://other.example/"), "null");
    EXPECT_TRUE(delivery->withdrawn().empty());
    EXPECT_EQ(command("remove_active", 1), "null");
    // The command from the other origin also answered null, so the list of withdrawn ids is what
    // proves that only the owner's command took effect.
    EXPECT_EQ(delivery->withdrawn(), (std::vector<std::uint64_t>{ 1 }));
    delivery->report({ Kind::closed, 1, {} });
    EXPECT_EQ(scripts.size(), 2u);
}

TEST_F(NotificationEventsTest, WithoutAListeningPageAClickBringsTheWindowForwardAtOnce)
{
    // Three ways to end up without a listener: 1 has one until its page goes, 2 sends no header,
    // and 3 sends a header whose token is not hex. The unreadable header does not make notify
    // fail; it still answers an id.
    EXPECT_EQ(notify_from("https://crm.example/", "7:00ab12cd"), "1");
    EXPECT_EQ(notify_from("https://crm.example/", std::nullopt), "2");
    EXPECT_EQ(notify_from("https://crm.example/", "7:not-hex"), "3");
    // Takes away the listener but not the route: the click on 1 below must still find the label
    // "main".
    service.on_event({ bridge::RunEvent::Kind::page_gone, "main" });  // the document that listened is gone
    for (std::uint64_t id : { 1, 2, 3 })
        delivery->report({ Kind::clicked, id, "t" + std::to_string(id) });
    // Only a click has a fallback. A shown event without a listener is dropped, so it adds nothing
    // to scripts or raised.
    delivery->report({ Kind::shown, 1, {} });
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(raised, (std::vector<Sent>{ { "main", "t1" }, { "main", "t2" }, { "main", "t3" } }));
}

// A tag counts within its origin. Id 2 uses the same tag from another origin and leaves 1 alone;
// id 3 matches both origin and tag and replaces 1. Of the three shown events, only those for 2 and
// 3 then produce a script.
TEST_F(NotificationEventsTest, ANotificationReplacedThroughItsTagHearsNothingMore)
{
    auto tagged = [&](const std::string& page, const std::string& tag) {
        return ok_text(call(service, page_request("notify", Json{ { "options", { { "tag", tag } } } }, page, "1:ab")));
    };
    EXPECT_EQ(tagged("https://crm.example/", "chat"), "1");
    EXPECT_EQ(tagged("https://other.example/", "chat"), "2");
    EXPECT_EQ(tagged("https://crm.example/", "chat"), "3");
    for (std::uint64_t id : { 1, 2, 3 })
        delivery->report({ Kind::shown, id, {} });
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_NE(scripts[0].second.find(R"("id":2)"), std::string::npos);
    EXPECT_NE(scripts[1].second.find(R"("id":3)"), std::string::npos);
}

// The icon's bytes come as an argument of their own; the file the platform writes
// lives as long as its notification.
struct IconService : testing::Test {
    // Named after the running test, so that tests running at the same time in separate processes
    // do not share files. It must be declared before icons, whose initializer uses it.
    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("kole-service-icons-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::vector<std::string> written;  // the images the platform was handed
    // The converter notes the bytes it is handed and answers three fixed bytes, so written shows
    // whether an image got that far, and no real picture is needed.
    std::shared_ptr<NotificationIcons> icons = std::make_shared<NotificationIcons>(
        std::make_unique<PlainFolder>(folder), "p", [this](std::span<const std::uint8_t> image, std::uint32_t, std::uint64_t) {
            written.emplace_back(image.begin(), image.end());
            return Result<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{ 'p', 'n', 'g' });
        });
    std::shared_ptr<FakeDelivery> delivery = std::make_shared<FakeDelivery>();
    NotificationService service{ "Product", delivery, icons };

    // No callbacks are given, as the icon tests look at files; the click reported on id 4 has to
    // pass without one.
    IconService() { service.connect({}); }
    // This body runs before the members are destroyed, so the folder goes while service and icons
    // still exist. PlainFolder's remove_file tolerates a file that is already gone.
    ~IconService() override { std::filesystem::remove_all(folder); }

    std::string notify(Json body) { return ok_text(call(service, page_request("notify", std::move(body)))); }
    std::string icon_path(std::size_t request) { return delivery->requests().at(request).icon_path; }
    bool has_file(std::uint64_t id) { return std::filesystem::exists(folder / icon_file_name("p", id)); }
};

TEST_F(IconService, TheIconImageArgumentBecomesTheToastsImageFile)
{
    const Json options = { { "title", "t" } };
    EXPECT_EQ(notify(Json{ { "options", options }, { "iconImage", "aWNvbg==" } }), "1");
    // The name is made from the store's prefix "p" and the notification's id 1.
    EXPECT_EQ(icon_path(0), (folder / "p-1.png").string());
    // The argument travels as base64 text, and the converter receives the decoded bytes.
    EXPECT_EQ(written, (std::vector<std::string>{ "icon" }));
    // Anything unreadable under it is no icon, and no error.
    for (const Json& image : { Json("not base64!"), Json(""), Json(5), Json::array({ 1, 2 }), Json(nullptr) }) {
        EXPECT_EQ(notify(Json{ { "options", options }, { "iconImage", image } }),
                  std::to_string(delivery->requests().size() + 1)) << image.dump();
        EXPECT_EQ(icon_path(delivery->requests().size() - 1), "") << image.dump();
    }
    // The options' own icon key is the page's URL, never read as a file.
    EXPECT_EQ(notify(Json{ { "options", { { "icon", "/etc/passwd" } } } }), "7");
    // One good icon and five unreadable ones used up ids 1 to 6, so this notification is 7 and its
    // request has index 6. written still holds a single image, so none of the later values reached
    // the converter.
    EXPECT_EQ(icon_path(6), "");
    EXPECT_EQ(written.size(), 1u);
}

// Each notification ends in its own way: 1 is closed, 2 fails, 3 is taken back by the page, and 4
// lasts until the service's exit event. Being shown or clicked is no end, so the file of 4 must
// outlive both.
TEST_F(IconService, TheFileGoesWhenItsNotificationDoes)
{
    const Json with_icon = { { "options", { { "title", "t" } } }, { "iconImage", "aWNvbg==" } };
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(notify(with_icon), std::to_string(i + 1));
    // Without this check the later tests for absent files would also pass if no file had ever been
    // written.
    ASSERT_TRUE(has_file(1) && has_file(2) && has_file(3) && has_file(4));
    delivery->report({ Kind::closed, 1, {} });
    delivery->report({ Kind::failed, 2, {} });
    EXPECT_EQ(ok_text(call(service, page_request("remove_active", Json{ { "id", 3 } }))), "null");
    EXPECT_FALSE(has_file(1) || has_file(2) || has_file(3));
    delivery->report({ Kind::shown, 4, {} });
    delivery->report({ Kind::clicked, 4, {} });
    EXPECT_TRUE(has_file(4));
    service.on_event({ bridge::RunEvent::Kind::exit });
    EXPECT_FALSE(has_file(4));
}

// Stands outside the fixture because its delivery has to be built with a failure text.
TEST(NotificationServiceIcons, AFailedDeliveryLeavesNoFile)
{
    const auto folder = std::filesystem::temp_directory_path() / "kole-service-icons-failed-delivery";
    auto icons = std::make_shared<NotificationIcons>(
        std::make_unique<PlainFolder>(folder), "p", [](std::span<const std::uint8_t>, std::uint32_t, std::uint64_t) {
            return Result<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{ 'p', 'n', 'g' });
        });
    NotificationService service("Product", std::make_shared<FakeDelivery>("no bus"), icons);
    EXPECT_EQ(failure_text(call(service, "notify", Json{ { "options", Json::object() }, { "iconImage", "aWNvbg==" } })),
              "no bus");
    EXPECT_FALSE(std::filesystem::exists(folder / "p-1.png"));
    // The store must not keep an entry for the refused notification either, or it would go on
    // counting an icon that no event will ever release.
    EXPECT_EQ(icons->size(), 0u);
    std::filesystem::remove_all(folder);
}

// The page's values reach the script as data: a hostile origin text stays a string.
TEST(NotificationEventScript, CarriesValuesAsData)
{
    PageDelivery delivery;
    delivery.label = "main";
    delivery.origin = "https://a\"); alert(1); (\"";
    delivery.listener = { 4, "ff" };
    delivery.id = 9;
    delivery.type = "close";
    auto script = notification_event_script(delivery);
    EXPECT_TRUE(script.ends_with(R"(("https://a\"); alert(1); (\"", 4, {"id":9,"token":"ff","type":"close"});)"))
        << script;
    // The script opens with a line comment, so the call has to stand on a later line to run at
    // all.
    EXPECT_TRUE(script.starts_with("// "));
}

// Every engine gets the form that reads "granted" at once, without a round trip.
TEST(NotificationService, ScriptCarriesThePlatformFlag)
{
    {
        NotificationService service("Product", std::make_shared<FakeDelivery>());
        auto script = service.initialization_script();
        ASSERT_TRUE(script.has_value());
        EXPECT_EQ(*script, notification_interface_script());
        // A marker still present would mean that a substitution was missed and the page would get
        // the placeholder instead of its value.
        EXPECT_EQ(script->find("__TEMPLATE_windows__"), std::string::npos);
        EXPECT_NE(script->find("if (true)"), std::string::npos);
        EXPECT_EQ(script->find("@NAMING_"), std::string::npos);
        // The expected names come from the same constants the C++ side uses; page_request sets its
        // header from notification_events_header too. Renaming one there must change the script
        // along with it.
        EXPECT_NE(script->find("window[\"" + std::string(naming::bridge_global) + "\"]"), std::string::npos);
        EXPECT_NE(script->find("\"" + std::string(naming::notification_events_header) + "\""), std::string::npos);
        EXPECT_TRUE(script->ends_with("\n"));
    }
}

}  // namespace
}  // namespace kole::notification
