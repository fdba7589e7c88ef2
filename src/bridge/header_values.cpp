/*
 * Looks up headers by name and checks or parses their values byte by byte, without depending on
 * the locale.
 */
#include "bridge/header_values.h"

#include <algorithm>

namespace kole::bridge {

namespace {

char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The pointer refers into `headers`, so it must not be used after that container is gone or
// changed.
const std::string* find_header(const platform::Headers& headers, std::string_view name)
{
    for (const auto& [header_name, value] : headers) {
        if (equals_ignoring_ascii_case(header_name, name))
            return &value;
    }
    return nullptr;
}

bool is_visible_ascii(std::string_view value)
{
    return std::ranges::all_of(value, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // DEL (0x7f) and every byte above it are refused; an empty value passes.
        return byte == '\t' || (byte >= 0x20 && byte < 0x7f);
    });
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // This also refuses a lone "+", which is empty once the sign is removed.
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps the 64-bit value from overflowing: 4294967295 is
        // accepted, while 4294967296 is refused at its last digit.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace kole::bridge
