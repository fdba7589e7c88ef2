#pragma once

// The origin pattern of a remote grant: its source text and the URL pattern compiled
// from it. Copies share the compiled pattern.

#include "base/result.h"
#include "base/url.h"
#include "base/url_pattern.h"

#include <memory>
#include <string>
#include <string_view>

namespace kole::acl {

// Compiles a grant's pattern text. A pattern written as an origin covers every page
// of that origin, so an absent, empty or "/" pathname and an absent or empty search
// or hash match anything.
Result<UrlPattern> compile_origin_pattern(std::string_view source);

class OriginPattern {
public:
    static Result<OriginPattern> compile(std::string_view source);

    const std::string& source() const { return m_source; }
    const UrlPattern& pattern() const { return *m_pattern; }
    bool matches(const Url& url) const { return m_pattern->matches(url); }

    // The same pattern under its own compiled copy, not shared with this one.
    OriginPattern detached_copy() const;

private:
    OriginPattern(std::string source, std::shared_ptr<const UrlPattern> pattern)
        : m_source(std::move(source))
        , m_pattern(std::move(pattern))
    {
    }

    std::string m_source;
    std::shared_ptr<const UrlPattern> m_pattern;
};

}  // namespace kole::acl
