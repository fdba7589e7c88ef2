#pragma once

// Host parsing for the URL parser: domains, IPv4 and IPv6 addresses, and the opaque
// hosts of non-special schemes.

#include "base/result.h"
#include "base/url.h"

#include <string>
#include <string_view>

namespace kole::url_detail {

// Special schemes get domain/IPv4 parsing; the others keep an opaque host.
enum class HostSyntax { special, opaque };

struct Host {
    Url::HostKind kind = Url::HostKind::none;
    std::string text;  // serialized: "example.com", "1.2.3.4", "[::1]", ...
};

// Fails with a short reason. Non-ASCII and punycode ("xn--") domains go through
// domain_to_ascii (refused in builds without IDNA tables).
Result<Host> parse_host(std::string_view input, HostSyntax syntax);

}  // namespace kole::url_detail
