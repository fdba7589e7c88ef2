#pragma once

// Reading request header values the way an HTTP stack hands them out: names match
// without regard to ASCII case, and a value is only readable as text when it is
// visible ASCII.

#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kole::bridge {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// The value of the first header called `name`, or nullptr when there is none.
const std::string* find_header(const platform::Headers& headers, std::string_view name);

// find_header for each of `names`, in one pass over `headers`: `found[i]` is the value
// of the first header called `names[i]`, or nullptr.
template <std::size_t N>
void find_headers(const platform::Headers& headers, const std::array<std::string_view, N>& names,
                  std::array<const std::string*, N>& found)
{
    found.fill(nullptr);
    for (const auto& [header_name, value] : headers) {
        for (std::size_t i = 0; i < N; ++i) {
            if (!found[i] && equals_ignoring_ascii_case(header_name, names[i])) {
                found[i] = &value;
                break;
            }
        }
    }
}

// Tab and the printable ASCII range. Other bytes make a value unreadable as text.
bool is_visible_ascii(std::string_view value);

// A decimal number that fits in 32 bits, with an optional leading "+" and nothing else
// (no sign "-", no spaces).
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

}  // namespace kole::bridge
