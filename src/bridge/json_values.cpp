#include "bridge/json_values.h"

#include "base/json_describe.h"

#include <limits>

namespace kole::bridge {

namespace {

// Reads an integer of type T, telling a value of the wrong kind from one out of range.
template<typename T>
Result<T> read_integer(const nlohmann::json& value, std::string_view expected)
{
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return Error(invalid_value_message(value, expected));
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if constexpr (std::numeric_limits<T>::is_signed) {
            if (number < static_cast<std::int64_t>(std::numeric_limits<T>::min())
                || number > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return Error(invalid_value_message(value, expected));
        } else {
            if (number < 0 || static_cast<std::uint64_t>(number) > std::numeric_limits<T>::max())
                return Error(invalid_value_message(value, expected));
        }
        return static_cast<T>(number);
    }
    return Error(invalid_type_message(value, expected));
}

}  // namespace

std::string invalid_value_message(const nlohmann::json& found, std::string_view expected)
{
    return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

Result<std::string> read_string(const nlohmann::json& value)
{
    if (!value.is_string())
        return Error(invalid_type_message(value, "a string"));
    return value.get<std::string>();
}

Result<bool> read_bool(const nlohmann::json& value)
{
    if (!value.is_boolean())
        return Error(invalid_type_message(value, "a boolean"));
    return value.get<bool>();
}

Result<std::uint32_t> read_u32(const nlohmann::json& value)
{
    return read_integer<std::uint32_t>(value, "u32");
}

Result<std::int32_t> read_i32(const nlohmann::json& value)
{
    return read_integer<std::int32_t>(value, "i32");
}

Result<std::uint64_t> read_u64(const nlohmann::json& value)
{
    // Above 2^53 - 1 the page's number was rounded before it was sent: refused, never
    // taken as what it was rounded to (nor narrowed further on the way to the desktop).
    auto number = read_integer<std::uint64_t>(value, "u64");
    if (number && *number > largest_page_integer)
        return Error(invalid_value_message(value, "u64 of at most 2^53 - 1"));
    return number;
}

Result<double> read_f64(const nlohmann::json& value)
{
    if (!value.is_number())
        return Error(invalid_type_message(value, "f64"));
    return value.get<double>();
}

Result<std::vector<std::string>> read_string_list(const nlohmann::json& value)
{
    if (!value.is_array())
        return Error(invalid_type_message(value, "a sequence"));
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const auto& item : value) {
        auto text = read_string(item);
        if (!text)
            return text.error();
        list.push_back(std::move(text.value()));
    }
    return list;
}

}  // namespace kole::bridge
