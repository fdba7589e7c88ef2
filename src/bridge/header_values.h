#pragma once

// Reading request header values the way an HTTP stack hands them out: names match
// without regard to ASCII case, and a value is only readable as text when it is
// visible ASCII.

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

// The value of the first header called `name`, or nullptr when there is none.
const std::string* find_header(const platform::Headers& headers, std::string_view name);

// Tab and the printable ASCII range. Other bytes make a value unreadable as text.
bool is_visible_ascii(std::string_view value);

// A decimal number that fits in 32 bits, with an optional leading "+" and nothing else
// (no sign "-", no spaces).
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace kole::bridge
