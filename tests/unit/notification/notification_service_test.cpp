#include "notification/notification_service.h"

#include "config/naming.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kole::notification {
namespace {

using bridge::Json;
using platform::ToastDelivery;
using platform::ToastRequest;

class FakeDelivery : public ToastDelivery {
public:
    explicit FakeDelivery(std::optional<std::string> failure = std::nullopt) : m_failure(std::move(failure)) {}

    Result<void> show_toast(const ToastRequest& request) override
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        if (m_failure)
            return Error(*m_failure);
        return {};
    }

    std::vector<ToastRequest> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    std::optional<std::string> m_failure;
    std::mutex m_mutex;
    std::vector<ToastRequest> m_requests;
};

// Runs one command through the service and waits for its answer.
bridge::InvokeResponse call(NotificationService& service, const std::string& command, bridge::InvokeBody body)
{
    auto answer = std::make_shared<std::promise<bridge::InvokeResponse>>();
    auto future = answer->get_future();
    bridge::InvokeRequest request;
    request.cmd = "plugin:notification|" + command;
    request.body = std::move(body);
    bridge::Responder responder = [answer](bridge::InvokeResponse response) { answer->set_value(std::move(response)); };
    EXPECT_TRUE(service.handle_command(command, request, responder));
    return future.get();
}

std::string ok_text(const bridge::InvokeResponse& response)
{
    const auto* ok = std::get_if<bridge::InvokeOkJson>(&response);
    return ok ? ok->json : "(not a JSON success)";
}

std::string failure_text(const bridge::InvokeResponse& response)
{
    const auto* failure = std::get_if<bridge::InvokeFailure>(&response);
    return failure && failure->value.is_string() ? failure->value.get<std::string>() : "(not a text failure)";
}

struct ServiceFixture : testing::Test {
    std::shared_ptr<FakeDelivery> delivery = std::make_shared<FakeDelivery>();
    NotificationService service{ "Product", delivery };
};

using NotificationServiceTest = ServiceFixture;

TEST_F(NotificationServiceTest, IsNamedNotification) { EXPECT_EQ(service.name(), "notification"); }

TEST_F(NotificationServiceTest, DeclinesCommandsWithoutHandler)
{
    const char* names[] = { "batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
                            "get_pending", "list_channels", "permission_state", "register_action_types",
                            "register_listener", "remove_active", "show",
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

TEST_F(NotificationServiceTest, RequestPermissionAnswersGranted)
{
    EXPECT_EQ(ok_text(call(service, "request_permission", Json::object())), "\"granted\"");
    EXPECT_EQ(ok_text(call(service, "request_permission", Json{ { "any", 1 } })), "\"granted\"");
}

TEST_F(NotificationServiceTest, IsPermissionGrantedAnswersTrue)
{
    EXPECT_EQ(ok_text(call(service, "is_permission_granted", Json::object())), "true");
}

TEST_F(NotificationServiceTest, NotifyAnswersNullAndDelivers)
{
    auto options = Json{ { "title", "Hi" }, { "body", "There" }, { "sound", "IM" }, { "tag", "t" }, { "silent", true } };
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", options } })), "null");
    auto requests = delivery->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Hi");
    EXPECT_EQ(requests[0].body, "There");
    EXPECT_EQ(requests[0].sound, "IM");
}

TEST_F(NotificationServiceTest, NotifyFallsBackToTheProductName)
{
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", Json::object() } })), "null");
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", { { "title", nullptr } } } })), "null");
    auto requests = delivery->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.title, "Product");
        EXPECT_FALSE(request.body.has_value());
        EXPECT_FALSE(request.sound.has_value());
    }
}

TEST(NotificationService, NotifyWithoutProductNameHasNoTitle)
{
    auto delivery = std::make_shared<FakeDelivery>();
    NotificationService service(std::nullopt, delivery);
    EXPECT_EQ(ok_text(call(service, "notify", Json{ { "options", { { "body", "b" } } } })), "null");
    ASSERT_EQ(delivery->requests().size(), 1u);
    EXPECT_FALSE(delivery->requests()[0].title.has_value());
}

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
        EXPECT_EQ(text.substr(0, c.text.size()), c.text) << c.name << ": " << text;
    }
    EXPECT_TRUE(delivery->requests().empty());
}

TEST(NotificationService, ManyNotifiesAllAnswered)
{
    auto delivery = std::make_shared<FakeDelivery>();
    NotificationService service("Product", delivery);
    std::vector<std::future<bridge::InvokeResponse>> answers;
    for (int i = 0; i < 32; ++i) {
        auto answer = std::make_shared<std::promise<bridge::InvokeResponse>>();
        answers.push_back(answer->get_future());
        bridge::InvokeRequest request;
        request.body = Json{ { "options", { { "title", std::to_string(i) } } } };
        bridge::Responder responder = [answer](bridge::InvokeResponse response) { answer->set_value(std::move(response)); };
        ASSERT_TRUE(service.handle_command("notify", request, responder));
    }
    for (auto& answer : answers)
        EXPECT_EQ(ok_text(answer.get()), "null");
    EXPECT_EQ(delivery->requests().size(), 32u);
}

// Every engine gets the form that reads "granted" at once, without a round trip.
TEST(NotificationService, ScriptCarriesThePlatformFlag)
{
    {
        NotificationService service("Product", std::make_shared<FakeDelivery>());
        auto script = service.initialization_script();
        ASSERT_TRUE(script.has_value());
        EXPECT_EQ(*script, notification_interface_script());
        EXPECT_EQ(script->find("__TEMPLATE_windows__"), std::string::npos);
        EXPECT_NE(script->find("if (true)"), std::string::npos);
        EXPECT_EQ(script->find("@NAMING_"), std::string::npos);
        EXPECT_NE(script->find("window[\"" + std::string(naming::bridge_global) + "\"].invoke("), std::string::npos);
        EXPECT_TRUE(script->ends_with("\n"));
    }
}

}  // namespace
}  // namespace kole::notification
