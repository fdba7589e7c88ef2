#include "bridge/ipc_request.h"
#include "bridge/json_text.h"
#include "bridge/message_post.h"
#include "config/naming.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::bridge;

namespace {

std::string nested(std::size_t depth, std::string_view inner = "")
{
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

std::string read_error(std::string_view text)
{
    auto read = read_json(text);
    return read.ok() ? "<parsed>" : read.error().message();
}

// A page can send a payload nested hundreds of thousands of levels deep; copying,
// writing or comparing it would recurse that deep, so the reader refuses it.
TEST(JsonText, NestingLimit)
{
    const std::string refused = "parse error at line 1, column 257: nesting deeper than 256 levels";
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        { "at the limit", nested(max_json_depth), "<parsed>" },
        { "one past the limit", nested(max_json_depth + 1), refused },
        { "far past the limit", nested(300000), refused },
        { "objects count too", std::string(257, '{') + "}", refused },
        { "brackets in strings do not count", "[\"" + std::string(1000, '[') + "\"]", "<parsed>" },
        { "an escaped quote does not end the string", "[\"\\\"" + std::string(1000, '{') + "\"]", "<parsed>" },
        { "siblings stay at one level", "[" + nested(200) + "," + nested(200) + "]", "<parsed>" },
        { "lines are counted", "\n\n" + nested(300), "parse error at line 3, column 257: nesting deeper than 256 levels" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_error(c.text), c.expected) << c.what;
}

// Both transports turn a deep payload into their ordinary error, before the invoke key
// is looked at.
TEST(JsonText, DeepPayloadsGetEachTransportsError)
{
    const std::string deep = nested(300000);
    const std::string head = R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":)";
    const std::string message
        = head + deep + R"(,"options":{},")" + std::string(naming::invoke_key_field) + R"(":"wrong"})";
    auto post = parse_message_post(message, Url::parse("https://crm.lumeqra.co/").value());
    ASSERT_FALSE(post.ok());
    EXPECT_EQ(post.error().message(), "parse error at line 1, column " + std::to_string(head.size() + 256)
                                          + ": nesting deeper than 256 levels");

    platform::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/plugin%3Aapp%7Cversion";
    request.headers = {
        { "Content-Type", "application/json" },
        { std::string(naming::invoke_key_header), "wrong" },
        { "Origin", "https://crm.lumeqra.co" },
        { std::string(naming::callback_header), "1" },
        { std::string(naming::error_header), "2" },
    };
    request.body.assign(deep.begin(), deep.end());
    auto answer = parse_ipc_post(std::move(request));
    const auto* response = std::get_if<platform::SchemeResponse>(&answer);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(std::string(response->body.begin(), response->body.end()),
              "parse error at line 1, column 257: nesting deeper than 256 levels");
}

}  // namespace
