#include "base/url_pattern_component.h"

#include <algorithm>
#include <array>
#include <cctype>
// GCC 12 reports uninitialized reads inside the library's own regex automaton when
// optimizing with sanitizers; the warning is about the header, not this file.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#pragma GCC diagnostic pop

namespace kole::url_pattern {

struct Component::Regex {
    std::regex expression;
};

namespace {

    // The standard library's matcher recurses once per character, so a very long
    // value could exhaust the stack; past this length a regex match is treated as
    // an evaluation failure instead.
    constexpr std::size_t max_regex_input = 4096;

    constexpr std::array<std::string_view, 6> special_schemes = { "ftp", "file", "http", "https", "ws", "wss" };

    bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool hex_digits_follow(std::string_view text, std::size_t from, std::size_t count)
    {
        if (from + count > text.size())
            return false;
        return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                           text.begin() + static_cast<std::ptrdiff_t>(from + count), is_hex);
    }

    // Patterns are written for a Unicode-mode ECMAScript engine, where an unknown escape
    // is an error. The standard library's engine would read "\p{L}" or "\a" as plain
    // letters instead, so such escapes are refused rather than silently changing meaning.
    Result<void> check_escapes(std::string_view regexp)
    {
        constexpr std::string_view allowed = "^$\\.*+?()[]{}|/-dDwWsSfnrtvbB0123456789";
        for (std::size_t i = 0; i + 1 < regexp.size(); ++i) {
            if (regexp[i] != '\\')
                continue;
            const char escaped = regexp[i + 1];
            const bool ok = allowed.find(escaped) != std::string_view::npos
                || (escaped == 'c' && i + 2 < regexp.size() && std::isalpha(static_cast<unsigned char>(regexp[i + 2])))
                || (escaped == 'x' && hex_digits_follow(regexp, i + 2, 2))
                || (escaped == 'u' && hex_digits_follow(regexp, i + 2, 4));
            if (!ok)
                return Error("unsupported escape \"\\" + std::string(1, escaped) + "\" in regular expression");
            ++i;
        }
        return {};
    }

}  // namespace

Result<Component> Component::compile(std::string_view input, EncodingCallback encode, PatternOptions options)
{
    auto parts = parse_pattern_string(input, options, encode);
    if (!parts)
        return parts.error();

    Component component;
    component.m_pattern_string = generate_pattern_string(*parts, options);
    component.m_has_regexp_groups
        = std::any_of(parts->begin(), parts->end(), [](const Part& part) { return part.type == PartType::regexp; });

    const bool all_plain_text = std::all_of(parts->begin(), parts->end(), [](const Part& part) {
        return part.type == PartType::fixed_text && part.modifier == Modifier::none;
    });
    if (all_plain_text) {
        component.m_kind = Kind::literal;
        for (const Part& part : *parts)
            component.m_literal += part.value;
        return component;
    }
    if (parts->size() == 1) {
        const Part& part = parts->front();
        if (part.type == PartType::full_wildcard && part.modifier == Modifier::none && part.prefix.empty()
            && part.suffix.empty()) {
            component.m_kind = Kind::full_wildcard;
            return component;
        }
    }

    for (const Part& part : *parts) {
        if (part.type != PartType::regexp)
            continue;
        if (auto checked = check_escapes(part.value); !checked)
            return checked.error();
    }
    const std::string expression = generate_regular_expression(*parts, options);
    try {
        component.m_regex = std::make_shared<const Regex>(Regex { std::regex(expression, std::regex::ECMAScript) });
    } catch (const std::regex_error&) {
        return Error("invalid regular expression in pattern: " + expression);
    }
    component.m_kind = Kind::regex;
    return component;
}

bool Component::matches(std::string_view value) const
{
    switch (m_kind) {
    case Kind::literal:
        return value == m_literal;
    case Kind::full_wildcard:
        return true;
    case Kind::regex:
        break;
    }
    if (value.size() > max_regex_input)
        return false;
    try {
        return std::regex_search(value.begin(), value.end(), m_regex->expression);
    } catch (const std::regex_error&) {
        return false;
    }
}

bool Component::matches_special_scheme() const
{
    return std::any_of(special_schemes.begin(), special_schemes.end(),
                       [this](std::string_view scheme) { return matches(scheme); });
}

}  // namespace kole::url_pattern
