#pragma once

// The percent-encode sets of the URL parser. Each component of a URL escapes its
// own set of bytes; bytes of multi-byte UTF-8 sequences are always escaped.

#include <array>
#include <cstdint>
#include <string>

namespace kole::url_detail {

enum class EncodeSet : std::uint8_t { c0_control, fragment, query, special_query, path, userinfo };

namespace encode_table {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(set)); }

constexpr bool in_any(char c, const char* chars)
{
    for (; *chars != '\0'; ++chars) {
        if (*chars == c) {
            return true;
        }
    }
    return false;
}

// One bit per set for each ASCII byte; bytes above 0x7E are in every set.
constexpr std::array<std::uint8_t, 128> make()
{
    std::array<std::uint8_t, 128> table{};
    for (unsigned i = 0; i < 128; ++i) {
        const char c = static_cast<char>(i);
        const bool c0 = i < 0x20 || i == 0x7F;
        const bool fragment = c0 || in_any(c, " \"<>`");
        const bool query = c0 || in_any(c, " \"#<>");
        const bool special_query = query || c == '\'';
        const bool path = query || in_any(c, "?`{}");
        const bool userinfo = path || in_any(c, "/:;=@[\\]^|");
        std::uint8_t bits = 0;
        bits |= c0 ? bit(EncodeSet::c0_control) : 0;
        bits |= fragment ? bit(EncodeSet::fragment) : 0;
        bits |= query ? bit(EncodeSet::query) : 0;
        bits |= special_query ? bit(EncodeSet::special_query) : 0;
        bits |= path ? bit(EncodeSet::path) : 0;
        bits |= userinfo ? bit(EncodeSet::userinfo) : 0;
        table[i] = bits;
    }
    return table;
}

inline constexpr std::array<std::uint8_t, 128> table = make();

}  // namespace encode_table

constexpr bool needs_encoding(unsigned char c, EncodeSet set)
{
    return c >= 0x7F || (encode_table::table[c] & encode_table::bit(set)) != 0;
}

inline void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set)
{
    if (!needs_encoding(c, set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    constexpr char hex[] = "0123456789ABCDEF";
    const char escaped[3] = {'%', hex[c >> 4], hex[c & 0xF]};
    out.append(escaped, 3);
}

// The value of one hexadecimal digit, or -1 for any other character.
constexpr int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace kole::url_detail
