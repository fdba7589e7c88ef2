#include "notification/notification_options.h"

#include "base/json_describe.h"
#include "base/url.h"

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

namespace kole::notification {

namespace {

using Json = nlohmann::json;

Error invalid_type(const Json& found, std::string_view expected)
{
    return Error(invalid_type_message(found, expected));
}

Error invalid_value(const Json& found, std::string_view expected)
{
    return Error("invalid value: " + describe_json_value(found) + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t length, std::string_view expected)
{
    return Error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view key)
{
    return Error("missing field `" + std::string(key) + "`");
}

// "unknown variant `x`, expected one of `a`, `b`"
template<std::size_t N>
Error unknown_variant(std::string_view found, const std::array<std::string_view, N>& names)
{
    std::string message = "unknown variant `" + std::string(found) + "`, expected one of ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            message += ", ";
        message += "`" + std::string(names[i]) + "`";
    }
    return Error(std::move(message));
}

Result<void> read_string(const Json& value, std::string& out)
{
    if (!value.is_string())
        return invalid_type(value, "a string");
    out = value.get<std::string>();
    return {};
}

// Null counts as absent for these keys.
Result<void> read_optional_string(const Json& value, std::optional<std::string>& out)
{
    if (value.is_null()) {
        out.reset();
        return {};
    }
    std::string text;
    if (auto read = read_string(value, text); !read)
        return read;
    out = std::move(text);
    return {};
}

Result<void> read_bool(const Json& value, bool& out)
{
    if (!value.is_boolean())
        return invalid_type(value, "a boolean");
    out = value.get<bool>();
    return {};
}

// Integers of any JSON spelling, checked against [min, max]; fractions are a type error.
Result<std::int64_t> read_integer(const Json& value, std::int64_t min, std::int64_t max, std::string_view expected)
{
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max))
            return invalid_value(value, expected);
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < min || number > max)
            return invalid_value(value, expected);
        return number;
    }
    return invalid_type(value, expected);
}

Result<void> read_i32(const Json& value, std::optional<std::int32_t>& out)
{
    auto number = read_integer(value, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), "i32");
    if (!number)
        return number.error();
    out = static_cast<std::int32_t>(*number);
    return {};
}

template<typename T>
Result<void> read_optional_unsigned(const Json& value, std::optional<T>& out, std::string_view expected)
{
    if (value.is_null()) {
        out.reset();
        return {};
    }
    auto number = read_integer(value, 0, std::numeric_limits<T>::max(), expected);
    if (!number)
        return number.error();
    out = static_cast<T>(*number);
    return {};
}

Result<void> read_string_list(const Json& value, std::vector<std::string>& out)
{
    if (!value.is_array())
        return invalid_type(value, "a sequence");
    std::vector<std::string> lines;
    lines.reserve(value.size());
    for (const auto& element : value) {
        std::string line;
        if (auto read = read_string(element, line); !read)
            return read;
        lines.push_back(std::move(line));
    }
    out = std::move(lines);
    return {};
}

Result<void> read_extra(const Json& value, Json& out)
{
    if (!value.is_object())
        return invalid_type(value, "a map");
    out = value;
    return {};
}

// --- attachments ---

Result<void> check_absolute_url(const std::string& text)
{
    if (!Url::parse(text))
        return invalid_value(Json(text), "an absolute URL");
    return {};
}

Result<Attachment> read_attachment(const Json& value)
{
    Attachment attachment;
    if (value.is_object()) {
        auto id = value.find("id");
        if (id == value.end())
            return missing_field("id");
        if (auto read = read_string(*id, attachment.id); !read)
            return read.error();
        auto url = value.find("url");
        if (url == value.end())
            return missing_field("url");
        if (auto read = read_string(*url, attachment.url); !read)
            return read.error();
    } else if (value.is_array()) {
        if (value.size() != 2)
            return invalid_length(value.size(), "an attachment of 2 elements");
        if (auto read = read_string(value[0], attachment.id); !read)
            return read.error();
        if (auto read = read_string(value[1], attachment.url); !read)
            return read.error();
    } else {
        return invalid_type(value, "an attachment map or sequence");
    }
    if (auto checked = check_absolute_url(attachment.url); !checked)
        return checked.error();
    return attachment;
}

Result<void> read_attachments(const Json& value, std::vector<Attachment>& out)
{
    if (!value.is_array())
        return invalid_type(value, "a sequence");
    std::vector<Attachment> attachments;
    attachments.reserve(value.size());
    for (const auto& element : value) {
        auto attachment = read_attachment(element);
        if (!attachment)
            return attachment.error();
        attachments.push_back(std::move(*attachment));
    }
    out = std::move(attachments);
    return {};
}

// --- schedule ---

bool is_digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

int digits_value(std::string_view text, std::size_t at, std::size_t count)
{
    int number = 0;
    for (std::size_t i = at; i < at + count; ++i)
        number = number * 10 + (text[i] - '0');
    return number;
}

int days_in_month(int year, int month)
{
    static constexpr std::array<int, 12> days = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// "YYYY-MM-DDTHH:MM[:SS[.fraction]]" with an optional "Z" or "+HH:MM" / "+HHMM" / "+HH".
// What a page gets from Date.prototype.toISOString(), and the usual hand-written forms.
bool is_iso_date_time(std::string_view text)
{
    if (!is_digits(text, 0, 4) || text.size() < 16 || text[4] != '-' || !is_digits(text, 5, 2) || text[7] != '-'
        || !is_digits(text, 8, 2))
        return false;
    int year = digits_value(text, 0, 4);
    int month = digits_value(text, 5, 2);
    int day = digits_value(text, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return false;
    if (text[10] != 'T' && text[10] != 't' && text[10] != ' ')
        return false;
    if (!is_digits(text, 11, 2) || text[13] != ':' || !is_digits(text, 14, 2))
        return false;
    if (digits_value(text, 11, 2) > 23 || digits_value(text, 14, 2) > 59)
        return false;
    std::size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!is_digits(text, at + 1, 2) || digits_value(text, at + 1, 2) > 60)
            return false;
        at += 3;
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            std::size_t start = ++at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                ++at;
            if (at == start)
                return false;
        }
    }
    if (at == text.size())
        return true;  // local time
    if ((text[at] == 'Z' || text[at] == 'z') && at + 1 == text.size())
        return true;
    if (text[at] != '+' && text[at] != '-')
        return false;
    std::string_view offset = text.substr(at + 1);
    if (!is_digits(offset, 0, 2) || digits_value(offset, 0, 2) > 23)
        return false;
    if (offset.size() == 2)
        return true;
    if (offset.size() == 5 && offset[2] == ':' && is_digits(offset, 3, 2))
        return digits_value(offset, 3, 2) <= 59;
    if (offset.size() == 4 && is_digits(offset, 2, 2))
        return digits_value(offset, 2, 2) <= 59;
    return false;
}

// Optional inner keys: absent keeps the default, present must have the right type.
template<typename Reader, typename Field>
Result<void> read_inner(const Json& object, std::string_view key, Field& field, Reader reader)
{
    auto found = object.find(std::string(key));
    if (found == object.end())
        return {};
    return reader(*found, field);
}

Result<Schedule> read_schedule_at(const Json& inner)
{
    ScheduleAt at;
    auto date = inner.find("date");
    if (date == inner.end())
        return missing_field("date");
    if (auto read = read_string(*date, at.date); !read)
        return read.error();
    if (!is_iso_date_time(at.date))
        return invalid_value(*date, "an ISO 8601 date-time");
    if (auto read = read_inner(inner, "repeating", at.repeating, read_bool); !read)
        return read.error();
    if (auto read = read_inner(inner, "allowWhileIdle", at.allow_while_idle, read_bool); !read)
        return read.error();
    return Schedule(std::move(at));
}

Result<void> read_interval_parts(const Json& value, ScheduleIntervalParts& parts)
{
    if (!value.is_object())
        return invalid_type(value, "a map");
    auto read_u8 = [](const Json& v, std::optional<std::uint8_t>& out) { return read_optional_unsigned(v, out, "u8"); };
    auto read_u16
        = [](const Json& v, std::optional<std::uint16_t>& out) { return read_optional_unsigned(v, out, "u16"); };
    for (auto read : { read_inner(value, "year", parts.year, read_u16), read_inner(value, "month", parts.month, read_u8),
                       read_inner(value, "day", parts.day, read_u8), read_inner(value, "weekday", parts.weekday, read_u8),
                       read_inner(value, "hour", parts.hour, read_u8), read_inner(value, "minute", parts.minute, read_u8),
                       read_inner(value, "second", parts.second, read_u8) }) {
        if (!read)
            return read;
    }
    return {};
}

Result<Schedule> read_schedule_interval(const Json& inner)
{
    ScheduleInterval interval;
    auto parts = inner.find("interval");
    if (parts == inner.end())
        return missing_field("interval");
    if (auto read = read_interval_parts(*parts, interval.interval); !read)
        return read.error();
    if (auto read = read_inner(inner, "allowWhileIdle", interval.allow_while_idle, read_bool); !read)
        return read.error();
    return Schedule(std::move(interval));
}

Result<Schedule> read_schedule_every(const Json& inner)
{
    static constexpr std::array<std::string_view, 8> unit_names
        = { "year", "month", "twoweeks", "week", "day", "hour", "minute", "second" };
    static constexpr std::array<ScheduleEveryUnit, 8> units
        = { ScheduleEveryUnit::year, ScheduleEveryUnit::month, ScheduleEveryUnit::two_weeks, ScheduleEveryUnit::week,
            ScheduleEveryUnit::day,  ScheduleEveryUnit::hour,  ScheduleEveryUnit::minute,    ScheduleEveryUnit::second };

    ScheduleEvery every;
    auto unit = inner.find("interval");
    if (unit == inner.end())
        return missing_field("interval");
    std::string unit_name;
    if (auto read = read_string(*unit, unit_name); !read)
        return read.error();
    std::size_t index = 0;
    while (index < unit_names.size() && unit_names[index] != unit_name)
        ++index;
    if (index == unit_names.size())
        return unknown_variant(unit_name, unit_names);
    every.interval = units[index];

    std::optional<std::uint8_t> count;
    auto read_count = [](const Json& v, std::optional<std::uint8_t>& out) { return read_optional_unsigned(v, out, "u8"); };
    if (auto read = read_inner(inner, "count", count, read_count); !read)
        return read.error();
    if (count)
        every.count = *count;
    if (auto read = read_inner(inner, "allowWhileIdle", every.allow_while_idle, read_bool); !read)
        return read.error();
    return Schedule(every);
}

// An object with exactly one key naming the kind; the kind's fields sit under it.
Result<void> read_schedule(const Json& value, std::optional<Schedule>& out)
{
    static constexpr std::array<std::string_view, 3> kinds = { "at", "interval", "every" };
    if (value.is_null()) {
        out.reset();
        return {};
    }
    if (!value.is_object())
        return invalid_type(value, "a schedule map");
    if (value.size() != 1)
        return invalid_length(value.size(), "a schedule map with one key");
    auto entry = value.begin();
    const std::string& kind = entry.key();
    const Json& inner = entry.value();
    if (kind != kinds[0] && kind != kinds[1] && kind != kinds[2])
        return unknown_variant(kind, kinds);
    if (!inner.is_object())
        return invalid_type(inner, "a map");
    auto schedule = kind == kinds[0] ? read_schedule_at(inner)
        : kind == kinds[1]           ? read_schedule_interval(inner)
                                     : read_schedule_every(inner);
    if (!schedule)
        return schedule.error();
    out = std::move(*schedule);
    return {};
}

// --- the record ---

struct Field {
    std::string_view key;
    Result<void> (*read)(const Json& value, NotificationOptions& options);
};

// Stored order; the positional form follows it too.
constexpr std::array<Field, 20> fields = { {
    { "id", [](const Json& v, NotificationOptions& o) { return read_i32(v, o.id); } },
    { "channelId", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.channel_id); } },
    { "title", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.title); } },
    { "body", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.body); } },
    { "schedule", [](const Json& v, NotificationOptions& o) { return read_schedule(v, o.schedule); } },
    { "largeBody", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.large_body); } },
    { "summary", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.summary); } },
    { "actionTypeId", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.action_type_id); } },
    { "group", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.group); } },
    { "groupSummary", [](const Json& v, NotificationOptions& o) { return read_bool(v, o.group_summary); } },
    { "sound", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.sound); } },
    { "inboxLines", [](const Json& v, NotificationOptions& o) { return read_string_list(v, o.inbox_lines); } },
    { "icon", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.icon); } },
    { "largeIcon", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.large_icon); } },
    { "iconColor", [](const Json& v, NotificationOptions& o) { return read_optional_string(v, o.icon_color); } },
    { "attachments", [](const Json& v, NotificationOptions& o) { return read_attachments(v, o.attachments); } },
    { "extra", [](const Json& v, NotificationOptions& o) { return read_extra(v, o.extra); } },
    { "ongoing", [](const Json& v, NotificationOptions& o) { return read_bool(v, o.ongoing); } },
    { "autoCancel", [](const Json& v, NotificationOptions& o) { return read_bool(v, o.auto_cancel); } },
    { "silent", [](const Json& v, NotificationOptions& o) { return read_bool(v, o.silent); } },
} };

}  // namespace

Result<NotificationOptions> read_notification_options(const Json& value)
{
    NotificationOptions options;
    if (value.is_object()) {
        for (const auto& field : fields) {
            auto found = value.find(std::string(field.key));
            if (found == value.end())
                continue;
            if (auto read = field.read(*found, options); !read)
                return read.error();
        }
        return options;
    }
    if (value.is_array()) {
        // Trailing elements may be left out; they take their defaults.
        if (value.size() > fields.size())
            return invalid_length(value.size(), "at most 20 elements");
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto read = fields[i].read(value[i], options); !read)
                return read.error();
        }
        return options;
    }
    return invalid_type(value, "notification options as a map or a sequence");
}

}  // namespace kole::notification
