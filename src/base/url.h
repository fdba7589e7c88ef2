#pragma once

// A URL parsed by the WHATWG URL Standard's basic URL parser. The shell needs it for
// its compiled-in addresses, for the start address of a window, and for the page URL
// that every bridge request is classified by.

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kole {

class Url {
public:
    enum class HostKind { none, domain, ipv4, ipv6, opaque, empty };

    // Parses `input`, resolving it against `base` when given. Fails with a short
    // reason ("invalid URL: ...") when the standard's parser returns failure.
    static Result<Url> parse(std::string_view input, const Url* base = nullptr);

    // The serialization (`href`).
    const std::string& href() const { return m_href; }

    // The scheme without its ":" (lower case).
    const std::string& scheme() const { return m_scheme; }
    const std::string& username() const { return m_username; }
    const std::string& password() const { return m_password; }

    HostKind host_kind() const { return m_host_kind; }
    bool has_host() const { return m_host_kind != HostKind::none; }
    // The serialized host: a domain, "1.2.3.4", "[::1]", an opaque host, or "".
    const std::string& host() const { return m_host; }

    // The port when it is explicit and not the scheme's default.
    std::optional<std::uint16_t> port() const { return m_port; }
    // The port, or the scheme's default port when there is one.
    std::optional<std::uint16_t> port_or_known_default() const;

    // The serialized path ("/a/b", or the opaque path of "mailto:x").
    std::string pathname() const;
    bool has_opaque_path() const { return m_opaque_path.has_value(); }
    const std::vector<std::string>& path_segments() const { return m_path; }

    // Query and fragment without their leading "?" / "#"; absent when the URL has none.
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }

    bool is_special() const;

    // The accessors of the web platform's URL object, for comparisons with it.
    std::string protocol() const { return m_scheme + ":"; }
    std::string host_with_port() const;  // `host` of the web API: host plus ":" + port
    std::string search() const;          // "" or "?..."
    std::string hash() const;            // "" or "#..."
    // The ASCII serialization of the origin: "null" for opaque origins.
    std::string origin() const;

    // Returns the default port of a special scheme, if it has one.
    static std::optional<std::uint16_t> default_port(std::string_view scheme);

    friend bool operator==(const Url& a, const Url& b) { return a.m_href == b.m_href; }

private:
    friend class UrlParser;
    void serialize();

    std::string m_href;
    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    HostKind m_host_kind = HostKind::none;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    std::vector<std::string> m_path;
    std::optional<std::string> m_opaque_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// Percent-decodes `input` byte-wise ("%zz" and a lone "%" are kept as they are).
std::string percent_decode(std::string_view input);

}  // namespace kole
