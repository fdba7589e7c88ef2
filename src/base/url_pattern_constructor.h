#pragma once

// Splits a URL pattern's constructor string ("https://*.example.com/:page") into
// its component pattern strings.

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace kole {

// Component pattern strings; an absent component is left to the compiler's default.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;

    friend bool operator==(const UrlPatternInit&, const UrlPatternInit&) = default;
};

// Fails only when the text of the protocol is not a valid pattern.
Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace kole
