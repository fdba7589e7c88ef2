#pragma once

// One compiled component of a URL pattern (protocol, hostname, pathname, ...).

#include "base/result.h"
#include "base/url_pattern_parts.h"

#include <memory>
#include <string>
#include <string_view>

namespace kole::url_pattern {

class Component {
public:
    // Parses `input`, canonicalizing its fixed text with `encode`, and compiles it.
    static Result<Component> compile(std::string_view input, EncodingCallback encode, PatternOptions options);

    // Whether the whole of `value` matches. A match that cannot be evaluated (the
    // regular expression engine gives up) counts as no match.
    bool matches(std::string_view value) const;

    // Whether the component matches one of the special schemes (http, https, ...).
    bool matches_special_scheme() const;

    const std::string& pattern_string() const { return m_pattern_string; }
    bool has_regexp_groups() const { return m_has_regexp_groups; }

    // A component that matches every value needs no input at all.
    bool matches_everything() const { return m_kind == Kind::full_wildcard; }

private:
    // Most components are a plain literal or "*"; only the rest pay for a regex.
    enum class Kind { literal, full_wildcard, regex };

    Component() = default;

    Kind m_kind = Kind::literal;
    std::string m_literal;
    struct Regex;
    std::shared_ptr<const Regex> m_regex;
    std::string m_pattern_string;
    bool m_has_regexp_groups = false;
};

}  // namespace kole::url_pattern
