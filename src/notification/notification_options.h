#pragma once

// The argument record of the notify command, as a page sends it under "options".
// Most keys have no effect on the desktop; they are still read strictly so that a
// page gets the same rejections for a malformed record on every platform.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::notification {

struct Attachment {
    std::string id;
    std::string url;  // an absolute URL, as the page wrote it
};

struct ScheduleAt {
    std::string date;  // ISO 8601 date-time text
    bool repeating = false;
    bool allow_while_idle = false;
};

struct ScheduleIntervalParts {
    std::optional<std::uint16_t> year;
    std::optional<std::uint8_t> month;
    std::optional<std::uint8_t> day;
    std::optional<std::uint8_t> weekday;
    std::optional<std::uint8_t> hour;
    std::optional<std::uint8_t> minute;
    std::optional<std::uint8_t> second;
};

struct ScheduleInterval {
    ScheduleIntervalParts interval;
    bool allow_while_idle = false;
};

enum class ScheduleEveryUnit { year, month, two_weeks, week, day, hour, minute, second };

struct ScheduleEvery {
    ScheduleEveryUnit interval = ScheduleEveryUnit::day;
    std::uint8_t count = 1;
    bool allow_while_idle = false;
};

using Schedule = std::variant<ScheduleAt, ScheduleInterval, ScheduleEvery>;

// The 20 keys, in their positional order.
struct NotificationOptions {
    std::optional<std::int32_t> id;
    std::optional<std::string> channel_id;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<Schedule> schedule;
    std::optional<std::string> large_body;
    std::optional<std::string> summary;
    std::optional<std::string> action_type_id;
    std::optional<std::string> group;
    bool group_summary = false;
    std::optional<std::string> sound;
    std::vector<std::string> inbox_lines;
    std::optional<std::string> icon;
    std::optional<std::string> large_icon;
    std::optional<std::string> icon_color;
    std::vector<Attachment> attachments;
    nlohmann::json extra = nlohmann::json::object();
    bool ongoing = false;
    bool auto_cancel = false;
    bool silent = false;
};

// Reads an options object, or the same record as a positional array. Keys the record
// does not know are ignored. The error text is the reader's own description
// ("invalid type: null, expected a boolean"); the caller adds which argument it was.
Result<NotificationOptions> read_notification_options(const nlohmann::json& value);

}  // namespace kole::notification
