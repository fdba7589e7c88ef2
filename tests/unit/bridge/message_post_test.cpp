#include "bridge/message_post.h"
#include "config/naming.h"
#include "script_check.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::bridge;
using kole::bridge::test::read_script_value;
using kole::bridge::test::run_callback_argument;

namespace {

const Url& page_url()
{
    static const Url url = Url::parse("https://crm.lumeqra.co/deals?id=4").value();
    return url;
}

// A message as the page sends it, with `changes` merged over the defaults (a null
// member in `changes` removes that member).
std::string message_text(const Json& changes = Json::object())
{
    Json message = {
        { "cmd", "plugin:app|version" },
        { "callback", 11 },
        { "error", 22 },
        { "payload", { { "a", 1 } } },
        { "options", { { "customProtocolIpcBlocked", false } } },
        { std::string(naming::invoke_key_field), "k3y" },
    };
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null())
            message.erase(key);
        else
            message[key] = value;
    }
    return message.dump();
}

std::string parse_error(std::string_view text)
{
    auto post = parse_message_post(text, page_url());
    return post.ok() ? "<parsed>" : post.error().message();
}

InvokeRequest request_with_ids(std::uint32_t callback, std::uint32_t error)
{
    InvokeRequest request;
    request.cmd = "plugin:app|version";
    request.callback = callback;
    request.error = error;
    return request;
}

// A JSON object text of exactly `length` bytes that needs escaping in the JSON.parse form.
std::string object_of_length(std::size_t length)
{
    std::string head = R"({"q":"it's \\ here","pad":")";
    std::string text = head + std::string(length - head.size() - 2, 'x') + "\"}";
    EXPECT_EQ(text.size(), length);
    return text;
}

}  // namespace

TEST(IpcMessagePost, ParseErrors)
{
    const std::string key(naming::invoke_key_field);
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        { "[]", "invalid type: sequence, expected an invoke message" },
        { "\"cmd\"", "invalid type: string \"cmd\", expected an invoke message" },
        { message_text({ { "cmd", nullptr } }), "missing field `cmd`" },
        { message_text({ { "cmd", 5 } }), "invalid type: integer `5`, expected a string" },
        { message_text({ { "callback", nullptr } }), "missing field `callback`" },
        { message_text({ { "callback", -1 } }), "invalid value: integer `-1`, expected u32" },
        { message_text({ { "callback", 1.5 } }), "invalid type: floating point `1.5`, expected u32" },
        { message_text({ { "callback", "1" } }), "invalid type: string \"1\", expected u32" },
        { message_text({ { "error", 4294967296 } }), "invalid value: integer `4294967296`, expected u32" },
        { message_text({ { "error", nullptr } }), "missing field `error`" },
        { message_text({ { "payload", nullptr } }), "missing field `payload`" },
        { message_text({ { key, nullptr } }), "missing field `" + key + "`" },
        { message_text({ { key, 7 } }), "invalid type: integer `7`, expected a string" },
        { message_text({ { "options", 3 } }), "invalid type: integer `3`, expected a map" },
        { message_text({ { "options", { { "headers", Json::array() } } } }),
          "invalid type: sequence, expected a map" },
        { message_text({ { "options", { { "headers", { { "X-A", 1 } } } } } }),
          "invalid type: integer `1`, expected a string" },
        { message_text({ { "options", { { "customProtocolIpcBlocked", "yes" } } } }),
          "invalid type: string \"yes\", expected a boolean" },
        { message_text({ { "extra", true } }),
          "unknown field `extra`, expected one of `cmd`, `callback`, `error`, `payload`, `options`, `" + key + "`" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_error(c.text), c.expected) << c.text;
}

TEST(IpcMessagePost, SyntaxErrorsUseTheReaderMessage)
{
    for (const char* text : { "", "{", "{\"cmd\":", "nope", "{\"cmd\":\"\xFF\"}" }) {
        auto message = parse_error(text);
        EXPECT_TRUE(message.starts_with("parse error at line 1, column ")) << text << " -> " << message;
    }
}

TEST(IpcMessagePost, ErrorScriptLogsTheTextAsAString)
{
    EXPECT_EQ(message_post_error_script("missing field `cmd`"), R"(console.error("JSON error: missing field `cmd`"))");

    std::string hostile = "\"); alert(1); (\"\xE2\x80\xA8</script>";
    auto script = message_post_error_script(hostile);
    ASSERT_TRUE(script.starts_with("console.error(") && script.ends_with(")"));
    auto value = read_script_value(std::string_view(script).substr(14, script.size() - 15));
    ASSERT_TRUE(value.has_value()) << script;
    EXPECT_EQ(*value, "JSON error: " + hostile);
}

TEST(IpcMessagePost, ReadsAMessage)
{
    Json options = { { "customProtocolIpcBlocked", true },
                     { "headers", { { "X-One", "1" }, { std::string(naming::channel_id_header), "5" } } },
                     { "somethingOfTheCaller", { 1, 2 } } };
    auto post = parse_message_post(message_text({ { "options", options } }), page_url());
    ASSERT_TRUE(post.ok()) << post.error().message();
    const auto& request = post->request;
    EXPECT_EQ(request.cmd, "plugin:app|version");
    EXPECT_EQ(request.callback, 11u);
    EXPECT_EQ(request.error, 22u);
    EXPECT_EQ(std::get<Json>(request.body), Json({ { "a", 1 } }));
    EXPECT_EQ(request.invoke_key, "k3y");
    EXPECT_EQ(request.page_url, page_url());
    EXPECT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(post->custom_protocol_ipc, CustomProtocolIpc::blocked);
}

TEST(IpcMessagePost, OptionsMayBeLeftOut)
{
    for (const Json& options : { Json(nullptr), Json::object(), Json { { "customProtocolIpcBlocked", nullptr } } }) {
        Json changes = options.is_null() ? Json { { "options", nullptr } } : Json { { "options", options } };
        auto post = parse_message_post(message_text(changes), page_url());
        ASSERT_TRUE(post.ok()) << post.error().message();
        EXPECT_EQ(post->custom_protocol_ipc, CustomProtocolIpc::available);
        EXPECT_TRUE(post->request.headers.empty());
    }
}

TEST(IpcMessagePost, PayloadIsKeptAsIs)
{
    for (const Json& payload : { Json(nullptr), Json::array({ 1, 2, 255 }), Json("text"), Json::object() }) {
        auto text = message_text();
        auto message = Json::parse(text);
        message["payload"] = payload;
        auto post = parse_message_post(message.dump(), page_url());
        ASSERT_TRUE(post.ok()) << post.error().message();
        EXPECT_EQ(std::get<Json>(post->request.body), payload);
    }
}

TEST(IpcMessagePost, ResponseChannelUse)
{
    EXPECT_EQ(response_channel_for("plugin:app|version", CustomProtocolIpc::available), ResponseChannel::usable);
    EXPECT_EQ(response_channel_for("plugin:app|version", CustomProtocolIpc::blocked), ResponseChannel::unusable);
    EXPECT_EQ(response_channel_for(naming::channel_fetch_key, CustomProtocolIpc::available),
              ResponseChannel::unusable);
}

TEST(IpcMessagePost, LongObjectsGoThroughJsonParse)
{
    ChannelDataQueue queue;
    auto request = request_with_ids(3, 4);
    for (std::size_t length : { std::size_t { 10240 }, std::size_t { 10241 } }) {
        auto json = object_of_length(length);
        auto script = message_post_response_script(InvokeOkJson { json }, request, ResponseChannel::unusable, queue);
        auto value = run_callback_argument(script, 3);
        ASSERT_TRUE(value.has_value()) << length;
        if (length == 10240) {
            EXPECT_EQ(*value, json);
        } else {
            EXPECT_TRUE(value->starts_with(R"(JSON.parse('{"q":"it\'s \\\\ here")")) << value->substr(0, 40);
            EXPECT_EQ(value->size(), json_parse_form_length(json));
        }
        EXPECT_EQ(read_script_value(*value), Json::parse(json)) << length;
    }
    EXPECT_EQ(queue.size(), 0u);
}

TEST(IpcMessagePost, OnlyObjectsAndArraysGoThroughJsonParse)
{
    ChannelDataQueue queue;
    auto request = request_with_ids(3, 4);
    std::string long_string = "\"" + std::string(20000, 'y') + "\"";
    auto script = message_post_response_script(InvokeOkJson { long_string }, request, ResponseChannel::usable, queue);
    EXPECT_EQ(run_callback_argument(script, 3), long_string);
    EXPECT_EQ(queue.size(), 0u);

    std::string long_array = "[1";
    while (long_array.size() <= 12000)
        long_array += ",1";
    long_array += "]";
    script = message_post_response_script(InvokeOkJson { long_array }, request, ResponseChannel::unusable, queue);
    EXPECT_TRUE(run_callback_argument(script, 3)->starts_with("JSON.parse('["));
}

TEST(IpcMessagePost, JsonParseFormLimit)
{
    struct Case {
        char first;
        std::size_t json_length;
        std::size_t form_length;
        JsonScriptForm expected;
    } cases[] = {
        { '{', 10240, 10254, JsonScriptForm::literal },
        { '{', 10241, 10255, JsonScriptForm::json_parse },
        { '[', 10241, 10255, JsonScriptForm::json_parse },
        { '"', 10241, 10255, JsonScriptForm::literal },
        { '1', 50000, 50014, JsonScriptForm::literal },
        { '\0', 0, 14, JsonScriptForm::literal },
        { '{', 600000000, json_parse_form_limit - 1, JsonScriptForm::json_parse },
        { '{', 600000000, json_parse_form_limit, JsonScriptForm::literal },
        { '[', 1073741821, 1073741835, JsonScriptForm::literal },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_json_script_form(c.first, c.json_length, c.form_length), c.expected)
            << c.first << " " << c.json_length << " " << c.form_length;
    }
    EXPECT_EQ(json_parse_form_limit, 1073741822u);
}

TEST(IpcMessagePost, JsonParseFormLengthCountsEscapes)
{
    EXPECT_EQ(json_parse_form_length(""), 14u);
    // One more byte for the apostrophe and for each backslash.
    EXPECT_EQ(json_parse_form_length(R"({"a":"'\\"})"), 14u + 11u + 3u);
    EXPECT_EQ(json_parse_form_length("{\n}"), 14u + 4u);
    EXPECT_EQ(json_parse_form_length("[\"\xE2\x80\xA8\"]"), 14u + 4u + 6u);
}

TEST(IpcMessagePost, ResponseForms)
{
    ChannelDataQueue queue;
    auto request = request_with_ids(5, 6);
    std::string big_object = object_of_length(9000);
    Bytes small_bytes { 1, 2, 3 };
    Bytes big_bytes(4000, 7);
    std::string big_bytes_array = "[" + std::string(7999, ',') + "]";
    struct Case {
        const char* what;
        InvokeResponse response;
        ResponseChannel channel;
        std::uint32_t callback;
        std::string value;  // the expected runCallback argument; empty for a fetch
    } cases[] = {
        { "object via the response channel", InvokeOkJson { R"({"a":1})" }, ResponseChannel::usable, 5,
          R"({"a":1})" },
        { "array via the response channel", InvokeOkJson { "[1]" }, ResponseChannel::usable, 5, "[1]" },
        { "large object is fetched", InvokeOkJson { big_object }, ResponseChannel::usable, 5, "" },
        { "large object without the channel", InvokeOkJson { big_object }, ResponseChannel::unusable, 5,
          big_object },
        { "scalar", InvokeOkJson { "\"1.0.0\"" }, ResponseChannel::usable, 5, "\"1.0.0\"" },
        { "null", InvokeOkJson { "null" }, ResponseChannel::usable, 5, "null" },
        { "small bytes via the response channel", InvokeOkBytes { small_bytes }, ResponseChannel::usable, 5,
          "new Uint8Array([1,2,3]).buffer" },
        { "large bytes are fetched", InvokeOkBytes { big_bytes }, ResponseChannel::usable, 5, "" },
        { "bytes without the channel", InvokeOkBytes { small_bytes }, ResponseChannel::unusable, 5, "[1,2,3]" },
        { "failure", failure("Command x not allowed by ACL"), ResponseChannel::usable, 6,
          "\"Command x not allowed by ACL\"" },
        { "failure object", InvokeFailure { Json { { "code", 1 } } }, ResponseChannel::unusable, 6,
          R"({"code":1})" },
    };
    for (const auto& c : cases) {
        auto before = queue.size();
        auto script = message_post_response_script(c.response, request, c.channel, queue);
        if (c.value.empty()) {
            EXPECT_EQ(queue.size(), before + 1) << c.what;
            EXPECT_NE(script.find(naming::channel_fetch_key), std::string::npos) << c.what;
            EXPECT_NE(script.find("const callbackId = 5;"), std::string::npos) << c.what;
            EXPECT_NE(script.find("const index = null;"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(queue.size(), before) << c.what;
            EXPECT_EQ(run_callback_argument(script, c.callback), c.value) << c.what << ": " << script.substr(0, 80);
        }
    }
}

TEST(IpcMessagePost, LargeBytesWithoutTheChannelGoThroughJsonParse)
{
    ChannelDataQueue queue;
    Bytes bytes(4000, 200);
    auto script = message_post_response_script(InvokeOkBytes { bytes }, request_with_ids(5, 6),
                                               ResponseChannel::unusable, queue);
    auto value = run_callback_argument(script, 5);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->starts_with("JSON.parse('[200,200,"));
    EXPECT_EQ(read_script_value(*value), Json(std::vector<int>(4000, 200)));
}

TEST(IpcMessagePost, UnwritableValuesReachTheErrorCallback)
{
    ChannelDataQueue queue;
    auto request = request_with_ids(5, 6);
    for (const InvokeResponse& response :
         { InvokeResponse { failure("bad \xFF byte") }, InvokeResponse { InvokeOkJson { "alert(1)" } },
           InvokeResponse { InvokeOkJson { "{\"a\":1} + alert(1)" } }, InvokeResponse { InvokeOkJson { "" } } }) {
        auto script = message_post_response_script(response, request, ResponseChannel::usable, queue);
        auto value = run_callback_argument(script, 6);
        ASSERT_TRUE(value.has_value()) << script;
        auto read = read_script_value(*value);
        ASSERT_TRUE(read.has_value()) << script;
        EXPECT_TRUE(read->is_string()) << script;
        EXPECT_EQ(script.find("alert(1)"), std::string::npos) << script;
    }
    EXPECT_EQ(queue.size(), 0u);
}

// A member named "__proto__" would set the prototype in an object literal; such texts go
// through JSON.parse, however short, on message-post answers and inline channel messages.
TEST(IpcMessagePost, PrototypeMembersGoThroughJsonParse)
{
    struct Case {
        const char* json;
        bool json_parse;
    } cases[] = {
        { R"({"__proto__":{"x":1},"y":2})", true },
        { R"([{"a":{"__proto__":null}}])", true },
        { R"({"\u005f_proto__":1})", true },
        { R"({"__pr\u006fto__":1})", true },
        { R"({"a":1})", false },
        { R"("__proto__")", false },
    };
    ChannelDataQueue queue;
    for (const auto& c : cases) {
        auto script = message_post_response_script(InvokeOkJson { c.json }, request_with_ids(3, 4),
                                                   ResponseChannel::unusable, queue);
        auto argument = run_callback_argument(script, 3);
        ASSERT_TRUE(argument.has_value()) << c.json;
        EXPECT_EQ(argument->starts_with("JSON.parse('"), c.json_parse) << c.json;
        EXPECT_EQ(read_script_value(*argument), Json::parse(c.json)) << c.json;

        auto delivered = response_channel_script(queue, test::hosted_page(), 3, InvokeOkJson { c.json });
        EXPECT_EQ(run_callback_argument(delivered, 3)->starts_with("JSON.parse('"), c.json_parse) << c.json;
    }
}

// An answer that rides a message's reply is the callback id and the JSON text as it is:
// the page reads it back with JSON.parse, so no script form (literal, JSON.parse string,
// escaped line separators) is made; the response channel's answers stay scripts.
TEST(IpcMessagePost, ReplyTextsAreTheCallbackAndTheJsonText)
{
    const std::string big_object = object_of_length(20000);
    struct Case {
        const char* what;
        InvokeResponse response;
        ResponseChannel channel;
        std::string reply;  // empty: the answer is a script
    } cases[] = {
        { "scalar", InvokeOkJson { "\"1.0.0\"" }, ResponseChannel::unusable, "5 \"1.0.0\"" },
        { "scalar with the channel usable", InvokeOkJson { "null" }, ResponseChannel::usable, "5 null" },
        { "large object, no JSON.parse form", InvokeOkJson { big_object }, ResponseChannel::unusable,
          "5 " + big_object },
        { "line separator kept raw", InvokeOkJson { "\"a\xE2\x80\xA8z\"" }, ResponseChannel::unusable,
          "5 \"a\xE2\x80\xA8z\"" },
        { "prototype member kept as a member", InvokeOkJson { R"({"__proto__":1})" }, ResponseChannel::unusable,
          R"(5 {"__proto__":1})" },
        { "bytes without the channel", InvokeOkBytes { Bytes { 1, 2 } }, ResponseChannel::unusable, "5 [1,2]" },
        { "failure", failure("Command x not allowed by ACL"), ResponseChannel::usable,
          "6 \"Command x not allowed by ACL\"" },
        { "text that is no JSON", InvokeOkJson { "alert(1)" }, ResponseChannel::unusable,
          "6 \"parse error at line 1, column 1: syntax error while parsing value - invalid literal; last read: 'a'\"" },
        { "object through the response channel", InvokeOkJson { R"({"a":1})" }, ResponseChannel::usable, "" },
        { "bytes through the response channel", InvokeOkBytes { Bytes { 1 } }, ResponseChannel::usable, "" },
    };
    ChannelDataQueue queue;
    for (auto& c : cases) {
        auto script = message_post_response_script(c.response, request_with_ids(5, 6), c.channel, queue);
        auto answer = message_post_answer(c.response, AnswerAddress {5, 6, test::hosted_page()}, c.channel, queue);
        if (c.reply.empty()) {
            ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << c.what;
            EXPECT_NE(std::get<std::string>(answer).find(naming::bridge_global), std::string::npos) << c.what;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CallbackAnswer>(answer)) << c.what;
        const auto& call = std::get<CallbackAnswer>(answer);
        EXPECT_EQ(message_post_reply_text(call), c.reply) << c.what;
        // The page gets the same value either way.
        auto argument = run_callback_argument(script, call.callback);
        ASSERT_TRUE(argument.has_value()) << c.what;
        EXPECT_EQ(read_script_value(*argument), Json::parse(call.json)) << c.what;
    }
}
