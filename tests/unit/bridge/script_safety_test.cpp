// The string returned for a call must not be JS: whatever a command answers, the page
// must receive it as data, never as code.

#include "bridge/channel.h"
#include "bridge/message_post.h"
#include "script_check.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::bridge;
using kole::bridge::test::read_script_value;
using kole::bridge::test::run_callback_argument;

namespace {

const std::vector<std::string>& hostile_strings()
{
    static const std::vector<std::string> strings = {
        R"("); alert(1); (")",
        "</script><script>alert(1)</script>",
        "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
        R"(')); alert(1); ((')",
        "back\\slash \\' \\\" \\u0041",
        "`${alert(1)}`",
        "new\nline\rreturn\ttab",
        std::string("nul\0byte", 8),
    };
    return strings;
}

// Pads an object past the length at which it goes through JSON.parse.
Json large_object_with(const std::string& text)
{
    return Json { { "value", text }, { "pad", std::string(11000, 'p') } };
}

InvokeRequest request()
{
    InvokeRequest request;
    request.cmd = "plugin:app|name";
    request.callback = 1;
    request.error = 2;
    return request;
}

void expect_data(const std::string& script, std::uint32_t callback, const Json& expected)
{
    auto argument = run_callback_argument(script, callback);
    ASSERT_TRUE(argument.has_value()) << script.substr(0, 200);
    auto value = read_script_value(*argument);
    ASSERT_TRUE(value.has_value()) << script.substr(0, 200);
    EXPECT_EQ(*value, expected);
}

}  // namespace

TEST(IpcScriptSafety, MessagePostAnswersAreData)
{
    ChannelDataQueue queue;
    for (const auto& text : hostile_strings()) {
        for (auto channel : { ResponseChannel::usable, ResponseChannel::unusable }) {
            expect_data(message_post_response_script(ok_json(text), request(), channel, queue), 1, Json(text));
            expect_data(message_post_response_script(ok_json({ { "v", text } }), request(), channel, queue), 1,
                        Json { { "v", text } });
            expect_data(message_post_response_script(failure(text), request(), channel, queue), 2, Json(text));
        }
        auto large = large_object_with(text);
        auto script = message_post_response_script(ok_json(large), request(), ResponseChannel::unusable, queue);
        EXPECT_TRUE(run_callback_argument(script, 1)->starts_with("JSON.parse('"));
        expect_data(script, 1, large);
    }
}

TEST(IpcScriptSafety, ChannelMessagesAreData)
{
    auto queue = std::make_shared<ChannelDataQueue>();
    Channel channel(ChannelId { 5 }, test::hosted_page(), queue);
    std::uint32_t index = 0;
    for (const auto& text : hostile_strings()) {
        auto argument = run_callback_argument(channel.send_json_script(Json(text)), 5);
        ASSERT_TRUE(argument.has_value());
        std::string prefix = "{ message: ";
        std::string suffix = ", index: " + std::to_string(index++) + " }";
        ASSERT_TRUE(argument->starts_with(prefix) && argument->ends_with(suffix)) << *argument;
        auto message = std::string_view(*argument).substr(prefix.size(), argument->size() - prefix.size() - suffix.size());
        EXPECT_EQ(read_script_value(message), Json(text));
    }
}

TEST(IpcScriptSafety, ParseErrorsAreLoggedAsData)
{
    for (const auto& text : hostile_strings()) {
        auto script = message_post_error_script(text);
        ASSERT_TRUE(script.starts_with("console.error(") && script.ends_with(")"));
        EXPECT_EQ(read_script_value(std::string_view(script).substr(14, script.size() - 15)), Json("JSON error: " + text));
    }
}
