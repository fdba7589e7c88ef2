#pragma once

// Pattern strings (one per URL component) parsed into part lists, and the regular
// expressions and canonical pattern strings generated from them.

#include "base/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace kole::url_pattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };

struct Part {
    PartType type = PartType::fixed_text;
    std::string value;  // the text of fixed_text, the expression of regexp
    Modifier modifier = Modifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// How a component splits into segments: the delimiter ends a segment wildcard, and
// the prefix character before a group becomes optional along with it. Each is one
// ASCII character or none ('\0').
struct PatternOptions {
    char delimiter = '\0';
    char prefix = '\0';
};

inline constexpr PatternOptions default_options {};
inline constexpr PatternOptions hostname_options { '.', '\0' };
inline constexpr PatternOptions pathname_options { '/', '/' };

// Canonicalizes one run of fixed text of a component, or fails.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parse_pattern_string(std::string_view input, PatternOptions options,
                                               EncodingCallback encode);

// The ECMAScript regular expression, anchored with "^" and "$", that the part list
// stands for. Group i + 1 captures the part with the i-th name.
std::string generate_regular_expression(const std::vector<Part>& parts, PatternOptions options);

// The normalized pattern string of a part list.
std::string generate_pattern_string(const std::vector<Part>& parts, PatternOptions options);

// Backslash-escapes every character that is special in a regular expression.
std::string escape_regexp_string(std::string_view input);

}  // namespace kole::url_pattern
