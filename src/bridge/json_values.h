#pragma once

// Typed reads of single JSON values, failing with the JSON reader's wording:
// "invalid type: integer `5`, expected a string" when the kind is wrong and
// "invalid value: integer `-1`, expected u32" when a number is out of range.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kole::bridge {

// The largest integer a page's number holds exactly (2^53 - 1). A larger count or id
// from a page is refused rather than taken as whatever it was rounded to.
inline constexpr std::uint64_t largest_page_integer = (std::uint64_t {1} << 53) - 1;

// "invalid value: " + what was found + ", expected " + `expected`.
std::string invalid_value_message(const nlohmann::json& found, std::string_view expected);

Result<std::string> read_string(const nlohmann::json& value);
Result<bool> read_bool(const nlohmann::json& value);
Result<std::uint32_t> read_u32(const nlohmann::json& value);
Result<std::int32_t> read_i32(const nlohmann::json& value);
// At most largest_page_integer.
Result<std::uint64_t> read_u64(const nlohmann::json& value);
// Any JSON number; integers are converted.
Result<double> read_f64(const nlohmann::json& value);
Result<std::vector<std::string>> read_string_list(const nlohmann::json& value);

}  // namespace kole::bridge
