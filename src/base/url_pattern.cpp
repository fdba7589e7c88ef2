#include "base/url_pattern.h"

#include "base/url_pattern_canonicalize.h"

#include <optional>

namespace kole {

namespace {

    using url_pattern::Component;

    void strip_leading(std::optional<std::string>& value, char c)
    {
        if (value && !value->empty() && value->front() == c)
            value->erase(0, 1);
    }

    // Whether the hostname is written as a bracketed IPv6 address.
    bool is_ipv6_pattern(std::string_view hostname)
    {
        if (hostname.size() < 2)
            return false;
        return hostname[0] == '[' || ((hostname[0] == '{' || hostname[0] == '\\') && hostname[1] == '[');
    }

    std::optional<std::string_view> default_port(std::string_view scheme)
    {
        if (scheme == "http" || scheme == "ws")
            return "80";
        if (scheme == "https" || scheme == "wss")
            return "443";
        if (scheme == "ftp")
            return "21";
        return std::nullopt;
    }

    template<typename T>
    Result<T> with_context(Result<T> result, std::string_view component)
    {
        if (!result)
            return result.error().with_context(std::string(component) + ": ");
        return result;
    }

}  // namespace

Result<UrlPattern> UrlPattern::compile(UrlPatternInit init)
{
    if (init.protocol && !init.protocol->empty() && init.protocol->back() == ':')
        init.protocol->pop_back();
    strip_leading(init.search, '?');
    strip_leading(init.hash, '#');

    for (auto* slot : { &init.protocol, &init.username, &init.password, &init.hostname, &init.port, &init.pathname,
                        &init.search, &init.hash }) {
        if (!*slot)
            *slot = "*";
    }
    if (auto port = default_port(*init.protocol); port && *init.port == *port)
        init.port = "";

    using namespace url_pattern;
    auto protocol = with_context(Component::compile(*init.protocol, canonicalize_protocol, default_options), "protocol");
    if (!protocol)
        return protocol.error();
    auto username = with_context(Component::compile(*init.username, canonicalize_username, default_options), "username");
    if (!username)
        return username.error();
    auto password = with_context(Component::compile(*init.password, canonicalize_password, default_options), "password");
    if (!password)
        return password.error();
    auto hostname = with_context(
        Component::compile(*init.hostname,
                           is_ipv6_pattern(*init.hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname,
                           hostname_options),
        "hostname");
    if (!hostname)
        return hostname.error();
    auto port = with_context(Component::compile(*init.port, canonicalize_port, default_options), "port");
    if (!port)
        return port.error();
    // Only URLs of the special schemes have hierarchical paths to split at "/".
    auto pathname = with_context(protocol->matches_special_scheme()
                                     ? Component::compile(*init.pathname, canonicalize_pathname, pathname_options)
                                     : Component::compile(*init.pathname, canonicalize_opaque_pathname, default_options),
                                 "pathname");
    if (!pathname)
        return pathname.error();
    auto search = with_context(Component::compile(*init.search, canonicalize_search, default_options), "search");
    if (!search)
        return search.error();
    auto hash = with_context(Component::compile(*init.hash, canonicalize_hash, default_options), "hash");
    if (!hash)
        return hash.error();

    return UrlPattern(std::move(protocol.value()), std::move(username.value()), std::move(password.value()),
                      std::move(hostname.value()), std::move(port.value()), std::move(pathname.value()),
                      std::move(search.value()), std::move(hash.value()));
}

Result<UrlPattern> UrlPattern::from_constructor_string(std::string_view input)
{
    return from_constructor_string(input, [](UrlPatternInit&) {});
}

Result<UrlPattern> UrlPattern::from_constructor_string(std::string_view input,
                                                       const std::function<void(UrlPatternInit&)>& adjust)
{
    auto init = parse_constructor_string(input);
    if (!init)
        return init.error().with_context("invalid URL pattern: ");
    if (!init->protocol)
        return Error("invalid URL pattern: no protocol in \"" + std::string(input) + "\"");
    adjust(*init);
    auto pattern = compile(std::move(init.value()));
    if (!pattern)
        return pattern.error().with_context("invalid URL pattern: ");
    return pattern;
}

bool UrlPattern::matches(const Url& url) const
{
    if (!m_protocol.matches(url.scheme()))
        return false;
    if (!m_username.matches(url.username()) || !m_password.matches(url.password()))
        return false;
    if (!m_hostname.matches(url.host()))
        return false;
    if (!m_port.matches_everything()) {
        auto port = url.port();
        if (!m_port.matches(port ? std::to_string(*port) : std::string()))
            return false;
    }
    if (!m_pathname.matches_everything() && !m_pathname.matches(url.pathname()))
        return false;
    if (!m_search.matches_everything() && !m_search.matches(url.query() ? *url.query() : std::string()))
        return false;
    if (!m_hash.matches_everything() && !m_hash.matches(url.fragment() ? *url.fragment() : std::string()))
        return false;
    return true;
}

bool UrlPattern::has_regexp_groups() const
{
    for (const Component* component :
         { &m_protocol, &m_username, &m_password, &m_hostname, &m_port, &m_pathname, &m_search, &m_hash }) {
        if (component->has_regexp_groups())
            return true;
    }
    return false;
}

}  // namespace kole
