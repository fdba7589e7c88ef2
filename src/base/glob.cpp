#include "base/glob.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kole {

namespace {

    // Decodes the UTF-8 character at `pos` and advances `pos`. Invalid bytes stand for
    // themselves, one byte each, so every input has a well-defined character sequence.
    char32_t next_char(std::string_view s, std::size_t& pos)
    {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
        unsigned char lead = byte(pos);
        std::size_t length = 1;
        char32_t value = lead;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        }
        if (length > 1) {
            if (pos + length > s.size()) {
                length = 1;
            } else {
                for (std::size_t i = 1; i < length; ++i) {
                    if ((byte(pos + i) & 0xC0u) != 0x80u) {
                        length = 1;
                        break;
                    }
                    value = (value << 6) | (byte(pos + i) & 0x3Fu);
                }
            }
            if (length == 1)
                value = lead;
        }
        pos += length;
        return value;
    }

    // Tries to match one pattern element (a literal, "?" or a bracket list) at
    // `pattern_pos` against `c`. Returns the position after the element, or nothing
    // when the element does not match.
    std::optional<std::size_t> match_element(std::string_view pattern, std::size_t pattern_pos, char32_t c)
    {
        std::size_t pos = pattern_pos;
        char32_t p = next_char(pattern, pos);
        if (p == U'?')
            return pos;
        if (p != U'[')
            return p == c ? std::optional<std::size_t>(pos) : std::nullopt;

        // A bracket list; find out first whether it is closed at all.
        std::size_t list_pos = pos;
        bool negated = false;
        if (list_pos < pattern.size() && pattern[list_pos] == '!') {
            negated = true;
            ++list_pos;
        }
        bool found = false;
        bool first = true;
        std::size_t scan = list_pos;
        while (scan < pattern.size()) {
            if (pattern[scan] == ']' && !first) {
                std::size_t end = scan + 1;
                return found != negated ? std::optional<std::size_t>(end) : std::nullopt;
            }
            first = false;
            char32_t low = next_char(pattern, scan);
            char32_t high = low;
            if (scan + 1 < pattern.size() && pattern[scan] == '-' && pattern[scan + 1] != ']') {
                ++scan;
                high = next_char(pattern, scan);
            }
            if (low <= c && c <= high)
                found = true;
        }
        // No closing "]": the "[" is an ordinary character.
        return c == U'[' ? std::optional<std::size_t>(pos) : std::nullopt;
    }

    bool has_wildcards(std::string_view pattern)
    {
        return pattern.find_first_of("*?[") != std::string_view::npos;
    }

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text)
{
    if (!has_wildcards(pattern))
        return pattern == text;

    // Greedy matching with one backtrack point: the most recent "*". Moving that star
    // forward one character at a time covers every split, so no deeper backtracking
    // (and no exponential blow-up) is ever needed.
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star_pattern;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_pattern = ++p;
            star_text = t;
            continue;
        }
        if (p < pattern.size()) {
            std::size_t next_t = t;
            char32_t c = next_char(text, next_t);
            if (auto next_p = match_element(pattern, p, c)) {
                p = *next_p;
                t = next_t;
                continue;
            }
        }
        if (!star_pattern)
            return false;
        p = *star_pattern;
        next_char(text, star_text);
        t = star_text;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace kole
