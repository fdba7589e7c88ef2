/*
 * Runs calls through a Dispatcher built over stub command sets and checks which answer, if any,
 * comes back. The fixture fills a DispatchContext with a key, an access list, a lookup into its
 * own map of sets and a fallback for app commands, then hands it to the dispatcher. Its call()
 * turns a key, page and window label into a request and returns the answer as text, so
 * expectations are string comparisons. A test may add sets to the map after construction, because
 * the lookup reads the map at the time of the call.
 */
#include "bridge/dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using namespace kole;
using namespace kole::bridge;

// A set that answers every command it knows with its own name.
class EchoSet final : public Plugin {
public:
    EchoSet(std::string name, std::vector<std::string> commands)
        : m_name(std::move(name))
        , m_commands(std::move(commands))
    {
    }
    std::string_view name() const override { return m_name; }
    bool handle_command(std::string_view command, InvokeRequest& request, Responder& responder) override
    {
        if (std::find(m_commands.begin(), m_commands.end(), command) == m_commands.end())
            return false;
        // request.cmd arrives here without its prefix: "plugin:app|version" is answered with
        // "app/version", so the answer shows both which set ran and that the key was cut down to
        // the bare command before the call.
        responder(ok_json(Json(m_name + "/" + request.cmd)));
        return true;
    }

private:
    std::string m_name;
    std::vector<std::string> m_commands;
};

// A set whose commands throw: "now" before answering, "after" once it has answered,
// "later" after handing its responder on.
class ThrowingSet final : public Plugin {
public:
    std::string_view name() const override { return "notification"; }
    bool handle_command(std::string_view command, InvokeRequest&, Responder& responder) override
    {
        if (command == "notify")
            throw std::runtime_error("the toast server is gone");
        if (command == "show") {
            responder(ok_json(Json("shown")));
            throw std::runtime_error("thrown after answering");
        }
        if (command == "cancel") {
            // After the move the responder passed in can no longer be relied on, and 42 is not a
            // std::exception, so this is a failure with neither a usable responder nor a text of
            // its own.
            kept = std::move(responder);
            throw 42;
        }
        return false;
    }
    Responder kept;
};

class DispatchTest : public ::testing::Test {
protected:
    DispatchTest()
    {
        auto base = Url::parse("https://crm.lumeqra.co/").value();
        DispatchContext context;
        context.invoke_key = "the-key";
        context.acl = std::make_shared<const acl::AccessControlList>(
            acl::build_access_control_list(base, platform::WebEngine::webview2).value());
        context.schemes = std::make_shared<SchemeRegistry>();
        context.find_plugin = [this](std::string_view name) -> std::shared_ptr<Plugin> {
            auto found = m_sets.find(std::string(name));
            return found == m_sets.end() ? nullptr : found->second;
        };
        context.app_command = [](std::string_view key, InvokeRequest&, Responder& responder) {
            if (key != "known_app_command")
                return false;
            responder(ok_json(Json("app")));
            return true;
        };
        context.report_dropped = [this](std::string_view line) { m_dropped.emplace_back(line); };
        m_sets["app"] = std::make_shared<EchoSet>("app", std::vector<std::string> {"version"});
        m_dispatcher = std::make_unique<Dispatcher>(std::move(context));
    }

    // Dispatches one call and returns its answer as text: "ok:<json>", "error:<json>" or
    // "none" when nothing answered.
    std::string call(std::string key, std::string invoke_key = "the-key",
                     std::string page = "https://crm.lumeqra.co/leads", std::string label = "main")
    {
        InvokeRequest request;
        request.cmd = std::move(key);
        request.invoke_key = std::move(invoke_key);
        request.page_url = Url::parse(page).value();
        request.window_label = label;
        request.webview_label = label;
        request.body = Json::object();
        std::string answer = "none";
        // answer is captured by reference, so an answer has to come before dispatch() returns to
        // be seen. A second answer would overwrite the first: for "show", "ok:\"shown\"" would
        // turn into an error text if the later throw were answered as well.
        m_dispatcher->dispatch(std::move(request), [&answer](InvokeResponse response) {
            if (auto* ok = std::get_if<InvokeOkJson>(&response))
                answer = "ok:" + ok->json;
            else if (auto* failed = std::get_if<InvokeFailure>(&response))
                answer = "error:" + failed->value.dump();
        });
        return answer;
    }

    // Callbacks in the context reach the map and the list through this. m_dispatcher is declared
    // last and so is destroyed first, while both still exist.
    std::map<std::string, std::shared_ptr<Plugin>> m_sets;
    std::vector<std::string> m_dropped;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

TEST_F(DispatchTest, AnswersEachOutcome)
{
    // Refusal comes before lookup: no set named "window" exists, yet set_title is answered with
    // "not allowed" instead of "not found". A refused call is named by its full key, an unknown
    // plugin command by its bare name. The app/version row with http shows that the scheme counts,
    // not just the host.
    struct Case {
        const char* key;
        const char* page;
        const char* answer;
    } cases[] = {
        {"plugin:app|version", "https://crm.lumeqra.co/x", "ok:\"app/version\""},
        {"plugin:app|register_listener", "https://crm.lumeqra.co/", "error:\"Command register_listener not found\""},
        {"plugin:tray|new", "https://crm.lumeqra.co/", "error:\"Command new not found\""},
        {"plugin:window|set_title", "https://crm.lumeqra.co/",
         "error:\"Command plugin:window|set_title not allowed by ACL\""},
        {"plugin:app|version", "http://crm.lumeqra.co/", "error:\"Command plugin:app|version not allowed by ACL\""},
        {"plugin:app|version", "https://evil.example/", "error:\"Command plugin:app|version not allowed by ACL\""},
        {"known_app_command", "http://orvel.localhost/", "ok:\"app\""},
        {"unknown_app_command", "http://orvel.localhost/", "error:\"Command unknown_app_command not found\""},
        {"known_app_command", "https://crm.lumeqra.co/", "ok:\"app\""},
        {"known_app_command", "https://evil.example/", "error:\"Command known_app_command not allowed by ACL\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.key, "the-key", c.page), c.answer) << c.key << " from " << c.page;
    EXPECT_TRUE(m_dropped.empty());
}

TEST_F(DispatchTest, ACommandThatThrowsIsAnsweredOnceWithItsText)
{
    auto throwing = std::make_shared<ThrowingSet>();
    m_sets["notification"] = throwing;
    EXPECT_EQ(call("plugin:notification|notify"), "error:\"the toast server is gone\"");
    EXPECT_EQ(call("plugin:notification|show"), "ok:\"shown\"");
    EXPECT_EQ(call("plugin:notification|cancel"), "error:\"the command failed with an unknown error\"");

    EXPECT_EQ(std::get<InvokeFailure>(answer_or_failure([]() -> InvokeResponse {
                  throw std::runtime_error("from a task");
              })).value,
              Json("from a task"));
}

TEST_F(DispatchTest, RefusesWindowsOtherThanMain)
{
    EXPECT_EQ(call("plugin:app|version", "the-key", "https://crm.lumeqra.co/", "other"),
              "error:\"Command plugin:app|version not allowed by ACL\"");
}

TEST_F(DispatchTest, DropsAWrongKeyWithOneLineThatDoesNotNameTheKey)
{
    // The wrong keys are empty, one letter off, one space too long and in another case. "the-key "
    // contains the real key, so a line that echoed what the caller sent would fail the check
    // below.
    for (const char* wrong : {"", "the-kez", "the-key ", "THE-KEY"})
        EXPECT_EQ(call("plugin:app|version", wrong), "none") << wrong;
    ASSERT_EQ(m_dropped.size(), 4u);
    for (const auto& line : m_dropped)
        EXPECT_EQ(line.find("the-key"), std::string::npos);
}

}  // namespace
