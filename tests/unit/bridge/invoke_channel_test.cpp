/*
 * Drives an InvokeChannel with a real Dispatcher and access-control list through both ways a page
 * can call: scheme requests, which are screened by their headers and then handled with their body,
 * and posted messages. The fixture's hooks record scripts and replies and put background and
 * main-thread work in two queues. Nothing queued runs until a test calls run(), so each thread hop
 * can be observed in order on a single thread.
 */
#include "bridge/invoke_channel.h"
#include "bridge/ipc_request.h"
#include "config/naming.h"

#include <gtest/gtest.h>

#include <deque>
#include <tuple>

namespace {

using namespace kole;
using namespace kole::bridge;

// Answers "plugin:app|version" with "1.0.0".
class VersionSet final : public Plugin {
public:
    std::string_view name() const override { return "app"; }
    bool handle_command(std::string_view command, InvokeRequest&, Responder& responder) override
    {
        // False means the command is not in this set; the responder is then left uncalled.
        if (command != "version")
            return false;
        responder(ok_json(Json("1.0.0")));
        return true;
    }
};

class InvokeChannelTest : public ::testing::Test {
protected:
    InvokeChannelTest()
    {
        DispatchContext context;
        context.invoke_key = "the-key";
        // Built for the same origin that the constructor commits as top document and that
        // version_request sends. The three have to change together, or the granted call would be
        // refused.
        context.acl = std::make_shared<const acl::AccessControlList>(
            acl::build_access_control_list(Url::parse("https://crm.lumeqra.co/").value(), platform::WebEngine::webkit)
                .value());
        context.schemes = std::make_shared<SchemeRegistry>();
        // The lambda owns the one VersionSet through its capture, so lookups share that instance.
        // Other names give null.
        context.find_plugin = [set = std::make_shared<VersionSet>()](std::string_view name) -> std::shared_ptr<Plugin> {
            return name == "app" ? set : nullptr;
        };
        context.report_dropped = [this](std::string_view line) { m_dropped.emplace_back(line); };
        InvokeChannelHooks hooks;
        m_top.committed("https://crm.lumeqra.co/");
        hooks.top_document = [this](const std::string& label) -> const TopDocument* {
            // The flag is read on each call, so a test can take the web view away between two
            // requests.
            return label == "main" && m_webview_alive ? &m_top : nullptr;
        };
        hooks.deliver = [this](const PageDocument&, std::string script) { m_scripts.push_back(std::move(script)); };
        // Keeps the load number of the addressed document, to compare with m_top.load(), and the
        // reply itself, so a test can call it.
        hooks.reply = [this](const PageDocument& to, platform::MessageReply reply, std::string answer) {
            m_replies.emplace_back(to.load, std::move(reply), std::move(answer));
        };
        // Both hooks only queue the work. Running it here would hide whether the channel left the
        // main thread at all.
        hooks.run_in_background = [this](std::function<void()> work) { m_background.push_back(std::move(work)); };
        hooks.post_to_main = [this](std::function<void()> work) { m_main.push_back(std::move(work)); };
        m_channel = std::make_shared<InvokeChannel>(std::make_shared<const Dispatcher>(std::move(context)),
                                                    std::make_shared<ChannelDataQueue>(), std::move(hooks));
    }

    // The path is percent-encoded: %3A is a colon and %7C a bar, so it decodes to
    // plugin:app|version. Only key and body vary; other changes are made on the result.
    static platform::SchemeRequest version_request(std::string key, std::string body = "{}")
    {
        platform::SchemeRequest request;
        request.method = "POST";
        request.url = "ipc://localhost/plugin%3Aapp%7Cversion";
        request.headers = {{"Content-Type", "application/json"},
                           {std::string(naming::invoke_key_header), std::move(key)},
                           {"Origin", "https://crm.lumeqra.co"},
                           {std::string(naming::callback_header), "1"},
                           {std::string(naming::error_header), "2"}};
        request.body.assign(body.begin(), body.end());
        return request;
    }

    // Handles the request and gives its answer: "<status> <body>", or "none".
    std::shared_ptr<std::string> handle(platform::SchemeRequest request)
    {
        // Shared with the callback because the answer may come after this function has returned;
        // the caller's pointer then sees "none" replaced.
        auto answer = std::make_shared<std::string>("none");
        m_channel->handle_ipc_request("main", std::move(request), [answer](platform::SchemeResponse response) {
            *answer = std::to_string(response.status) + " " + std::string(response.body.begin(), response.body.end());
        });
        return answer;
    }

    static void run(std::deque<std::function<void()>>& tasks)
    {
        // The task is moved out and popped before it runs, so it may queue more work on the same
        // deque; the loop runs that too.
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    TopDocument m_top;
    bool m_webview_alive = true;
    std::vector<std::string> m_dropped;
    std::vector<std::string> m_scripts;
    std::vector<std::tuple<std::uint64_t, platform::MessageReply, std::string>> m_replies;
    std::deque<std::function<void()>> m_background;
    std::deque<std::function<void()>> m_main;
    // Declared last and so destroyed first, while the fields its hooks write to still exist.
    std::shared_ptr<InvokeChannel> m_channel;
};

TEST_F(InvokeChannelTest, ScreensARequestByItsHeadersAlone)
{
    auto head = version_request("the-key");
    // With the right key and a granted command, screening asks for the body and reports nothing.
    EXPECT_TRUE(std::holds_alternative<platform::ReadSchemeBody>(m_channel->screen_ipc_request("main", head)));
    EXPECT_TRUE(m_dropped.empty());

    EXPECT_TRUE(std::holds_alternative<platform::DropSchemeRequest>(
        m_channel->screen_ipc_request("main", version_request("wrong-key"))));
    EXPECT_EQ(m_dropped.size(), 1u) << "a dropped request is reported as dispatch reports it";

    // The wrong key does not matter here: a preflight is answered with 200, neither dropped nor
    // reported.
    auto preflight = version_request("wrong-key");
    preflight.method = "OPTIONS";
    auto screening = m_channel->screen_ipc_request("main", preflight);
    ASSERT_TRUE(std::holds_alternative<platform::SchemeResponse>(screening));
    EXPECT_EQ(std::get<platform::SchemeResponse>(screening).status, 200);

    // A call no grant covers gets the access-control text from its headers alone,
    // whatever its body: another origin, or a command the hosted page is not granted.
    const struct {
        const char* origin;
        const char* url;
        const char* refusal;
    } ungranted[] = {
        {"https://stranger.example", "ipc://localhost/plugin%3Aapp%7Cversion",
         "\"Command plugin:app|version not allowed by ACL\""},
        {"https://crm.lumeqra.co", "ipc://localhost/plugin%3Awindow%7Cset_title",
         "\"Command plugin:window|set_title not allowed by ACL\""},
    };
    for (const auto& c : ungranted) {
        // The key is right but the body is a hundred open brackets, which is no JSON. Getting the
        // refusal and not a parse error shows that the body played no part.
        auto refused = version_request("the-key", std::string(100, '['));
        refused.url = c.url;
        for (auto& [name, value] : refused.headers) {
            if (name == "Origin")
                value = c.origin;
        }
        screening = m_channel->screen_ipc_request("main", refused);
        const auto* answer = std::get_if<platform::SchemeResponse>(&screening);
        ASSERT_NE(answer, nullptr) << c.origin;
        EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), c.refusal);
    }

    // The same head that passed above now gets a 500, since no top document is found for the
    // label.
    m_webview_alive = false;
    screening = m_channel->screen_ipc_request("main", head);
    ASSERT_TRUE(std::holds_alternative<platform::SchemeResponse>(screening));
    EXPECT_EQ(std::get<platform::SchemeResponse>(screening).status, 500);
}

TEST_F(InvokeChannelTest, ALargeJsonBodyIsParsedAwayFromTheMainThread)
{
    auto small = handle(version_request("the-key"));
    EXPECT_EQ(*small, "200 \"1.0.0\"") << "a small body is parsed where it arrives";
    EXPECT_TRUE(m_background.empty());

    // The wrapper adds 8 bytes before the padding and 2 after it, so the body is
    // background_parse_bytes + 10 long and lies past the threshold.
    const std::string large = R"({"pad":")" + std::string(background_parse_bytes, 'x') + R"("})";
    auto answer = handle(version_request("the-key", large));
    EXPECT_EQ(*answer, "none");
    ASSERT_EQ(m_background.size(), 1u);
    // The parse runs here and queues the dispatch on the main queue. Draining the two queues
    // separately shows the plugin is not reached from background work.
    run(m_background);
    EXPECT_EQ(*answer, "none") << "dispatch waits for the main thread";
    ASSERT_EQ(m_main.size(), 1u);
    run(m_main);
    EXPECT_EQ(*answer, "200 \"1.0.0\"");
}

TEST_F(InvokeChannelTest, AMessageOverTheJsonBoundIsRefusedUnparsed)
{
    // Unparsable as JSON: the refusal must come before any parse.
    const std::string message(max_json_body_bytes + 1, '[');
    m_channel->handle_message("main", message, "https://crm.lumeqra.co/");
    // The callback ids sit inside the unparsed text, so no single call can be answered; one
    // console.error script is the whole response.
    ASSERT_EQ(m_scripts.size(), 1u);
    EXPECT_EQ(m_scripts[0], "console.error(\"JSON error: message of " + std::to_string(max_json_body_bytes + 1)
                                + " bytes is larger than " + std::to_string(max_json_body_bytes) + " bytes\")");
}

TEST_F(InvokeChannelTest, APostedCallsAnswerRidesItsReply)
{
    // Success and failure ids differ, 7 and 8, so the number in front of an answer tells which
    // callback was chosen.
    auto message = [](const char* cmd, const char* key) {
        return Json {{"cmd", cmd}, {"callback", 7}, {"error", 8}, {"payload", Json::object()},
                     {"options", {{"customProtocolIpcBlocked", true}}}, {std::string(naming::invoke_key_field), key}}
            .dump();
    };
    struct Case {
        const char* what;
        std::string text;
        bool with_reply;
        const char* reply;   // handed to the reply hook; null: none
        // An empty string asks for exactly one script without comparing its text.
        const char* script;  // delivered as a script; null: none
    } cases[] = {
        {"an answer", message("plugin:app|version", "the-key"), true, "7 \"1.0.0\"", nullptr},
        {"a refusal", message("plugin:app|nothing", "the-key"), true,
         "8 \"Command plugin:app|nothing not allowed by ACL\"", nullptr},
        {"an engine without replies", message("plugin:app|version", "the-key"), false, nullptr,
         "window.__ORVEL_BRIDGE__.runCallback(7, \"1.0.0\")"},
        {"a wrong key", message("plugin:app|version", "wrong"), true, nullptr, nullptr},
        {"an unreadable message", "{", true, nullptr, ""},
    };
    for (const auto& c : cases) {
        // The cases share one channel and its records, so what the last case left must go before
        // the counts are checked.
        m_replies.clear();
        m_scripts.clear();
        int sent = 0;
        // Stays an empty function when the case has no reply; the answer then has to come as a
        // runCallback script.
        platform::MessageReply reply;
        if (c.with_reply)
            reply = [&sent](std::string) { ++sent; };
        m_channel->handle_message("main", c.text, "https://crm.lumeqra.co/", reply);
        ASSERT_EQ(m_replies.size(), c.reply ? 1u : 0u) << c.what;
        if (c.reply) {
            EXPECT_EQ(std::get<2>(m_replies[0]), c.reply) << c.what;
            EXPECT_EQ(std::get<0>(m_replies[0]), m_top.load()) << c.what << ": the asking document";
            // Calling the recorded reply must raise this case's counter from 0 to 1. That proves
            // it is the function passed in, and that the channel had not already called it.
            std::get<1>(m_replies[0])("x");
            EXPECT_EQ(sent, 1) << c.what << ": the message's own reply";
        }
        ASSERT_EQ(m_scripts.size(), c.script ? 1u : 0u) << c.what;
        if (c.script && *c.script) {
            EXPECT_EQ(m_scripts[0], c.script) << c.what;
        }
    }
}

}  // namespace
