#include "notification/notification_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kole::notification {
namespace {

using Json = nlohmann::json;

struct OptionsCase {
    const char* name;
    const char* json;
    // Empty when the record is accepted; otherwise how the reader's message starts.
    std::optional<std::string> error_prefix;
};

std::ostream& operator<<(std::ostream& out, const OptionsCase& c) { return out << c.name; }

class NotificationOptionsTable : public testing::TestWithParam<OptionsCase> { };

TEST_P(NotificationOptionsTable, AcceptsOrRejects)
{
    const auto& c = GetParam();
    auto options = read_notification_options(Json::parse(c.json));
    if (!c.error_prefix) {
        EXPECT_TRUE(options.ok()) << options.error().message();
        return;
    }
    ASSERT_FALSE(options.ok());
    EXPECT_EQ(options.error().message().substr(0, c.error_prefix->size()), *c.error_prefix)
        << "full message: " << options.error().message();
}

const OptionsCase options_cases[] = {
    // Accepted.
    { "empty_object", R"({})", std::nullopt },
    { "title_and_body", R"({"title": "t", "body": "b"})", std::nullopt },
    { "unknown_keys_ignored", R"({"tag": 5, "data": {"a": [1]}, "requireInteraction": "yes"})", std::nullopt },
    { "icon_accepted", R"({"icon": "https://example.com/i.png", "largeIcon": "x", "iconColor": "#fff"})",
      std::nullopt },
    { "id_min", R"({"id": -2147483648})", std::nullopt },
    { "id_max", R"({"id": 2147483647})", std::nullopt },
    { "id_zero", R"({"id": 0})", std::nullopt },
    { "null_means_absent",
      R"({"channelId": null, "title": null, "body": null, "schedule": null, "largeBody": null, "summary": null,
          "actionTypeId": null, "group": null, "sound": null, "icon": null, "largeIcon": null, "iconColor": null})",
      std::nullopt },
    { "booleans", R"({"groupSummary": true, "ongoing": false, "autoCancel": true, "silent": true})", std::nullopt },
    { "inbox_lines", R"({"inboxLines": ["a", "", "c"]})", std::nullopt },
    { "inbox_lines_empty", R"({"inboxLines": []})", std::nullopt },
    { "extra_any_values", R"({"extra": {"a": null, "b": [1, "x"], "c": {"d": false}}})", std::nullopt },
    { "attachment_object", R"({"attachments": [{"id": "a", "url": "https://example.com/a.png", "more": 1}]})",
      std::nullopt },
    { "attachment_pair", R"({"attachments": [["a", "file:///tmp/a.png"]]})", std::nullopt },
    { "schedule_at_iso_string", R"({"schedule": {"at": {"date": "2024-05-01T10:00:00.000Z"}}})", std::nullopt },
    { "schedule_at_offset_leap_day",
      R"({"schedule": {"at": {"date": "2024-02-29T23:59:59+02:00", "repeating": true, "allowWhileIdle": false}}})",
      std::nullopt },
    { "schedule_at_local_minutes", R"({"schedule": {"at": {"date": "2024-12-31T08:30"}}})", std::nullopt },
    { "schedule_interval",
      R"({"schedule": {"interval": {"interval": {"hour": 9, "minute": 30, "day": null}, "allowWhileIdle": true}}})",
      std::nullopt },
    { "schedule_every", R"({"schedule": {"every": {"interval": "twoweeks", "count": 2}}})", std::nullopt },
    { "array_empty", R"([])", std::nullopt },
    { "array_prefix", R"([7, "channel", "title", "body", null, null])", std::nullopt },
    { "array_all_twenty",
      R"([1, null, "t", "b", null, null, null, null, null, false, "IM", [], null, null, null, [], {}, false, false,
          false])",
      std::nullopt },

    // The record itself of the wrong type.
    { "text", R"("hello")", "invalid type: string \"hello\", expected " },
    { "number", R"(5)", "invalid type: integer `5`, expected " },
    { "boolean", R"(true)", "invalid type: boolean `true`, expected " },
    { "null", R"(null)", "invalid type: null, expected " },

    // id: an i32, never null.
    { "id_null", R"({"id": null})", "invalid type: null, expected i32" },
    { "id_fraction", R"({"id": 1.5})", "invalid type: floating point `1.5`, expected i32" },
    { "id_whole_float", R"({"id": 1.0})", "invalid type: floating point `1.0`, expected i32" },
    { "id_above_max", R"({"id": 2147483648})", "invalid value: integer `2147483648`, expected i32" },
    { "id_below_min", R"({"id": -2147483649})", "invalid value: integer `-2147483649`, expected i32" },
    { "id_text", R"({"id": "1"})", "invalid type: string \"1\", expected i32" },

    // Texts.
    { "title_number", R"({"title": 5})", "invalid type: integer `5`, expected a string" },
    { "body_boolean", R"({"body": true})", "invalid type: boolean `true`, expected a string" },
    { "sound_object", R"({"sound": {}})", "invalid type: map, expected a string" },
    { "channel_id_array", R"({"channelId": []})", "invalid type: sequence, expected a string" },

    // Booleans: null is not absent.
    { "silent_null", R"({"silent": null})", "invalid type: null, expected a boolean" },
    { "silent_text", R"({"silent": "true"})", "invalid type: string \"true\", expected a boolean" },
    { "group_summary_null", R"({"groupSummary": null})", "invalid type: null, expected a boolean" },
    { "ongoing_null", R"({"ongoing": null})", "invalid type: null, expected a boolean" },
    { "auto_cancel_number", R"({"autoCancel": 0})", "invalid type: integer `0`, expected a boolean" },

    // Lists and maps.
    { "inbox_lines_null", R"({"inboxLines": null})", "invalid type: null, expected a sequence" },
    { "inbox_lines_text", R"({"inboxLines": "a"})", "invalid type: string \"a\", expected a sequence" },
    { "inbox_lines_number_item", R"({"inboxLines": ["a", 1]})", "invalid type: integer `1`, expected a string" },
    { "extra_null", R"({"extra": null})", "invalid type: null, expected a map" },
    { "extra_array", R"({"extra": []})", "invalid type: sequence, expected a map" },

    // Attachments.
    { "attachments_null", R"({"attachments": null})", "invalid type: null, expected a sequence" },
    { "attachment_missing_url", R"({"attachments": [{"id": "a"}]})", "missing field `url`" },
    { "attachment_missing_id", R"({"attachments": [{"url": "https://example.com/"}]})", "missing field `id`" },
    { "attachment_id_number", R"({"attachments": [{"id": 1, "url": "https://example.com/"}]})",
      "invalid type: integer `1`, expected a string" },
    { "attachment_short_pair", R"({"attachments": [["a"]]})", "invalid length 1, expected " },
    { "attachment_long_pair", R"({"attachments": [["a", "https://example.com/", "c"]]})",
      "invalid length 3, expected " },
    { "attachment_text", R"({"attachments": ["a"]})", "invalid type: string \"a\", expected " },
    { "attachment_not_url", R"({"attachments": [{"id": "a", "url": "not a url"}]})",
      "invalid value: string \"not a url\", expected an absolute URL" },
    { "attachment_relative_url", R"({"attachments": [["a", "/images/a.png"]]})",
      "invalid value: string \"/images/a.png\", expected an absolute URL" },

    // Schedule shape.
    { "schedule_bare_text", R"({"schedule": "at"})", "invalid type: string \"at\", expected " },
    { "schedule_number", R"({"schedule": 5})", "invalid type: integer `5`, expected " },
    { "schedule_no_kind", R"({"schedule": {}})", "invalid length 0, expected " },
    { "schedule_two_kinds",
      R"({"schedule": {"at": {"date": "2024-05-01T10:00:00Z"}, "every": {"interval": "day"}}})",
      "invalid length 2, expected " },
    { "schedule_unknown_kind", R"({"schedule": {"foo": {}}})",
      "unknown variant `foo`, expected one of `at`, `interval`, `every`" },
    { "schedule_kind_not_object", R"({"schedule": {"at": "2024-05-01T10:00:00Z"}})",
      "invalid type: string \"2024-05-01T10:00:00Z\", expected a map" },
    { "schedule_at_without_date", R"({"schedule": {"at": {"repeating": true}}})", "missing field `date`" },
    { "schedule_at_not_a_date", R"({"schedule": {"at": {"date": "tomorrow"}}})",
      "invalid value: string \"tomorrow\", expected " },
    { "schedule_at_no_leap_day", R"({"schedule": {"at": {"date": "2023-02-29T10:00:00Z"}}})",
      "invalid value: string \"2023-02-29T10:00:00Z\", expected " },
    { "schedule_at_hour_25", R"({"schedule": {"at": {"date": "2024-05-01T25:00:00Z"}}})", "invalid value: " },
    { "schedule_at_repeating_null", R"({"schedule": {"at": {"date": "2024-05-01T10:00:00Z", "repeating": null}}})",
      "invalid type: null, expected a boolean" },
    { "schedule_interval_missing", R"({"schedule": {"interval": {}}})", "missing field `interval`" },
    { "schedule_interval_hour_too_big", R"({"schedule": {"interval": {"interval": {"hour": 256}}}})",
      "invalid value: integer `256`, expected u8" },
    { "schedule_interval_negative", R"({"schedule": {"interval": {"interval": {"minute": -1}}}})",
      "invalid value: integer `-1`, expected u8" },
    { "schedule_every_unknown_unit", R"({"schedule": {"every": {"interval": "fortnight"}}})",
      "unknown variant `fortnight`, expected one of `year`, `month`, `twoweeks`, `week`, `day`, `hour`, `minute`, "
      "`second`" },
    { "schedule_every_unit_case", R"({"schedule": {"every": {"interval": "Day"}}})", "unknown variant `Day`" },
    { "schedule_every_missing_unit", R"({"schedule": {"every": {"count": 1}}})", "missing field `interval`" },

    // Positional form: the same rules by position.
    { "array_null_id", R"([null])", "invalid type: null, expected i32" },
    { "array_number_body", R"([1, null, "t", 5])", "invalid type: integer `5`, expected a string" },
    { "array_null_silent",
      R"([1, null, "t", "b", null, null, null, null, null, false, null, [], null, null, null, [], {}, false, false,
          null])",
      "invalid type: null, expected a boolean" },
    { "array_too_long",
      R"([1, null, null, null, null, null, null, null, null, false, null, [], null, null, null, [], {}, false, false,
          false, 1])",
      "invalid length 21, expected " },
};

INSTANTIATE_TEST_SUITE_P(NotificationOptions, NotificationOptionsTable, testing::ValuesIn(options_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NotificationOptions, ReadsTheValuesThatReachTheToast)
{
    auto options = read_notification_options(
        Json::parse(R"({"title": "Hi", "body": "Line 1\nLine 2", "sound": "Mail", "id": -2147483648})"));
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->title, "Hi");
    EXPECT_EQ(options->body, "Line 1\nLine 2");
    EXPECT_EQ(options->sound, "Mail");
    EXPECT_EQ(options->id, -2147483648);
    EXPECT_FALSE(options->silent);
}

TEST(NotificationOptions, NullTextIsAbsentNotEmpty)
{
    auto options = read_notification_options(Json::parse(R"({"title": null, "sound": null})"));
    ASSERT_TRUE(options.ok());
    EXPECT_FALSE(options->title.has_value());
    EXPECT_FALSE(options->sound.has_value());
}

TEST(NotificationOptions, PositionalFormFollowsTheKeyOrder)
{
    auto options = read_notification_options(
        Json::parse(R"([3, "chan", "title", "body", null, "large", "sum", "type", "grp", true, "SMS", ["l"]])"));
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->id, 3);
    EXPECT_EQ(options->channel_id, "chan");
    EXPECT_EQ(options->title, "title");
    EXPECT_EQ(options->body, "body");
    EXPECT_EQ(options->large_body, "large");
    EXPECT_EQ(options->group, "grp");
    EXPECT_TRUE(options->group_summary);
    EXPECT_EQ(options->sound, "SMS");
    EXPECT_EQ(options->inbox_lines, std::vector<std::string>{ "l" });
}

TEST(NotificationOptions, ReadsAttachmentsInBothForms)
{
    auto options = read_notification_options(Json::parse(
        R"({"attachments": [{"id": "a", "url": "https://example.com/a.png"}, ["b", "https://example.com/b.png"]]})"));
    ASSERT_TRUE(options.ok());
    ASSERT_EQ(options->attachments.size(), 2u);
    EXPECT_EQ(options->attachments[0].id, "a");
    EXPECT_EQ(options->attachments[1].url, "https://example.com/b.png");
}

TEST(NotificationOptions, ReadsTheScheduleKind)
{
    auto options = read_notification_options(Json::parse(R"({"schedule": {"every": {"interval": "week"}}})"));
    ASSERT_TRUE(options.ok());
    ASSERT_TRUE(options->schedule.has_value());
    const auto* every = std::get_if<ScheduleEvery>(&*options->schedule);
    ASSERT_NE(every, nullptr);
    EXPECT_EQ(every->interval, ScheduleEveryUnit::week);
    EXPECT_EQ(every->count, 1);
}

}  // namespace
}  // namespace kole::notification
