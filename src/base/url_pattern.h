#pragma once

// URL patterns ("https://*.example.com/books/:id") compiled once and matched against
// parsed URLs, component by component.

#include "base/result.h"
#include "base/url.h"
#include "base/url_pattern_component.h"
#include "base/url_pattern_constructor.h"

#include <functional>
#include <string>
#include <string_view>

namespace kole {

class UrlPattern {
public:
    // Compiles component pattern strings; absent components match anything. Leading
    // ":" of the protocol, "?" of the search and "#" of the hash are dropped.
    static Result<UrlPattern> compile(UrlPatternInit init);

    // Compiles a constructor string, which must name a protocol.
    static Result<UrlPattern> from_constructor_string(std::string_view input);

    // Like from_constructor_string, but lets `adjust` change the parsed components
    // before they are compiled.
    static Result<UrlPattern> from_constructor_string(std::string_view input,
                                                      const std::function<void(UrlPatternInit&)>& adjust);

    // Case-sensitive. Evaluates only the components that are not a plain "*".
    bool matches(const Url& url) const;

    // The normalized pattern strings.
    const std::string& protocol() const { return m_protocol.pattern_string(); }
    const std::string& username() const { return m_username.pattern_string(); }
    const std::string& password() const { return m_password.pattern_string(); }
    const std::string& hostname() const { return m_hostname.pattern_string(); }
    const std::string& port() const { return m_port.pattern_string(); }
    const std::string& pathname() const { return m_pathname.pattern_string(); }
    const std::string& search() const { return m_search.pattern_string(); }
    const std::string& hash() const { return m_hash.pattern_string(); }

    bool has_regexp_groups() const;

private:
    using Component = url_pattern::Component;

    UrlPattern(Component protocol, Component username, Component password, Component hostname, Component port,
               Component pathname, Component search, Component hash)
        : m_protocol(std::move(protocol))
        , m_username(std::move(username))
        , m_password(std::move(password))
        , m_hostname(std::move(hostname))
        , m_port(std::move(port))
        , m_pathname(std::move(pathname))
        , m_search(std::move(search))
        , m_hash(std::move(hash))
    {
    }

    Component m_protocol;
    Component m_username;
    Component m_password;
    Component m_hostname;
    Component m_port;
    Component m_pathname;
    Component m_search;
    Component m_hash;
};

}  // namespace kole
