#include "bridge/command_args.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kole;
using namespace kole::bridge;

namespace {

const InvokeBody& payload()
{
    static const InvokeBody body = Json::parse(R"({
        "text": "hello", "flag": true, "zero": 0, "small": 7, "negative": -1, "fraction": 1.5,
        "big": 4294967296, "huge": 18446744073709551615, "int_min": -2147483648, "int_over": 2147483648,
        "largest": 9007199254740991, "past_largest": 9007199254740992,
        "nothing": null, "list": ["a", "b"], "mixed": ["a", 1], "object": {"k": "v"},
        "channel": "__CHANNEL__:12", "bad_channel": "channel-12", "numeric_text": "3"
    })");
    return body;
}

std::string invalid(const char* key, const std::string& reason)
{
    return "invalid args `" + std::string(key) + "` for command `listen`: " + reason;
}

template<typename T>
std::string required_error(const char* key, const InvokeBody& body = payload())
{
    auto value = CommandArgs("listen", body).required<T>(key);
    return value.ok() ? "<ok>" : value.error().message();
}

template<typename T>
std::string optional_error(const char* key, const InvokeBody& body = payload())
{
    auto value = CommandArgs("listen", body).optional<T>(key);
    return value.ok() ? "<ok>" : value.error().message();
}

}  // namespace

TEST(IpcCommandArgs, ReadsValues)
{
    CommandArgs args("listen", payload());
    EXPECT_EQ(args.required<std::string>("text").value(), "hello");
    EXPECT_TRUE(args.required<bool>("flag").value());
    EXPECT_EQ(args.required<std::uint32_t>("small").value(), 7u);
    EXPECT_EQ(args.required<std::uint32_t>("zero").value(), 0u);
    EXPECT_EQ(args.required<std::int32_t>("negative").value(), -1);
    EXPECT_EQ(args.required<std::int32_t>("int_min").value(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(args.required<std::uint64_t>("largest").value(), (std::uint64_t {1} << 53) - 1);
    EXPECT_EQ(args.required<double>("fraction").value(), 1.5);
    EXPECT_EQ(args.required<double>("small").value(), 7.0);
    EXPECT_EQ(args.required<std::vector<std::string>>("list").value(), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(args.required<Json>("object").value(), Json({ { "k", "v" } }));
    EXPECT_EQ(args.required<Json>("nothing").value(), Json(nullptr));
    EXPECT_EQ(args.required<ChannelId>("channel").value().callback, 12u);
}

TEST(IpcCommandArgs, ErrorTexts)
{
    struct Case {
        std::string actual;
        std::string expected;
    } cases[] = {
        { required_error<std::string>("absent"), invalid("absent", "command listen missing required key absent") },
        { required_error<ChannelId>("absent"), invalid("absent", "command listen missing required key absent") },
        { required_error<std::string>("small"), invalid("small", "invalid type: integer `7`, expected a string") },
        { required_error<std::string>("nothing"), invalid("nothing", "invalid type: null, expected a string") },
        { required_error<std::string>("object"), invalid("object", "invalid type: map, expected a string") },
        { required_error<bool>("numeric_text"),
          invalid("numeric_text", "invalid type: string \"3\", expected a boolean") },
        { required_error<std::uint32_t>("negative"),
          invalid("negative", "invalid value: integer `-1`, expected u32") },
        { required_error<std::uint32_t>("big"), invalid("big", "invalid value: integer `4294967296`, expected u32") },
        { required_error<std::uint32_t>("fraction"),
          invalid("fraction", "invalid type: floating point `1.5`, expected u32") },
        { required_error<std::uint32_t>("numeric_text"),
          invalid("numeric_text", "invalid type: string \"3\", expected u32") },
        { required_error<std::int32_t>("int_over"),
          invalid("int_over", "invalid value: integer `2147483648`, expected i32") },
        { required_error<std::uint64_t>("negative"),
          invalid("negative", "invalid value: integer `-1`, expected u64") },
        // A page's numbers hold integers exactly only up to 2^53 - 1.
        { required_error<std::uint64_t>("past_largest"),
          invalid("past_largest", "invalid value: integer `9007199254740992`, expected u64 of at most 2^53 - 1") },
        { required_error<std::uint64_t>("huge"),
          invalid("huge", "invalid value: integer `18446744073709551615`, expected u64 of at most 2^53 - 1") },
        { required_error<double>("text"), invalid("text", "invalid type: string \"hello\", expected f64") },
        { required_error<std::vector<std::string>>("text"),
          invalid("text", "invalid type: string \"hello\", expected a sequence") },
        { required_error<std::vector<std::string>>("mixed"),
          invalid("mixed", "invalid type: integer `1`, expected a string") },
        { required_error<ChannelId>("small"), invalid("small", "invalid type: integer `7`, expected a string") },
        // A channel string of the wrong form has its own text, not the invalid-args one.
        { required_error<ChannelId>("bad_channel"),
          "invalid channel value `channel-12`, expected a string in the `__CHANNEL__:ID` format" },
        { optional_error<ChannelId>("bad_channel"),
          "invalid channel value `channel-12`, expected a string in the `__CHANNEL__:ID` format" },
        { optional_error<std::uint32_t>("negative"),
          invalid("negative", "invalid value: integer `-1`, expected u32") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(IpcCommandArgs, BytesPayloadHasNoArguments)
{
    const InvokeBody bytes = Bytes { 1, 2, 3 };
    const std::string reason = "command listen expected a value for key event but the IPC call used a bytes payload";
    EXPECT_EQ(required_error<std::string>("event", bytes), invalid("event", reason));
    EXPECT_EQ(required_error<Json>("event", bytes), invalid("event", reason));
    EXPECT_EQ(optional_error<std::string>("event", bytes), invalid("event", reason));
}

TEST(IpcCommandArgs, OptionalMissingOrNullIsAbsent)
{
    CommandArgs args("listen", payload());
    EXPECT_FALSE(args.optional<std::string>("absent").value().has_value());
    EXPECT_FALSE(args.optional<std::string>("nothing").value().has_value());
    EXPECT_FALSE(args.optional<Json>("nothing").value().has_value());
    EXPECT_FALSE(args.optional<ChannelId>("nothing").value().has_value());
    EXPECT_EQ(args.optional<std::string>("text").value(), "hello");
    EXPECT_EQ(args.optional<std::uint32_t>("small").value(), 7u);
}

TEST(IpcCommandArgs, PayloadThatIsNoObjectHasNoMembers)
{
    for (const InvokeBody& body : { InvokeBody { Json(nullptr) }, InvokeBody { Json::array({ 1 }) },
                                    InvokeBody { Json("text") } }) {
        EXPECT_EQ(required_error<std::string>("text", body),
                  invalid("text", "command listen missing required key text"));
        EXPECT_FALSE(CommandArgs("listen", body).optional<std::string>("text").value().has_value());
    }
}
