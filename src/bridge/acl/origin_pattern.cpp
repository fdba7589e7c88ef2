#include "bridge/acl/origin_pattern.h"

namespace kole::acl {

Result<UrlPattern> compile_origin_pattern(std::string_view source)
{
    return UrlPattern::from_constructor_string(source, [](UrlPatternInit& init) {
        if (!init.pathname || init.pathname->empty() || *init.pathname == "/")
            init.pathname = "*";
        if (!init.search || init.search->empty())
            init.search = "*";
        if (!init.hash || init.hash->empty())
            init.hash = "*";
    });
}

Result<OriginPattern> OriginPattern::compile(std::string_view source)
{
    auto pattern = compile_origin_pattern(source);
    if (!pattern)
        return pattern.error();
    return OriginPattern(std::string(source), std::make_shared<const UrlPattern>(std::move(pattern.value())));
}

OriginPattern OriginPattern::detached_copy() const
{
    return OriginPattern(m_source, std::make_shared<const UrlPattern>(*m_pattern));
}

}  // namespace kole::acl
