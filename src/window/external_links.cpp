/*
 * Decides from the scheme alone whether an address goes to another program. opens_in_other_program
 * takes the text before the first colon, checks that it can be a scheme, and compares it in lower
 * case with the built-in list and the caller's own schemes; a match in either keeps the address in
 * the web view.
 */
#include "window/external_links.h"

#include <algorithm>
#include <array>

namespace kole::window {

namespace {

// Entries must be lower case, since they are compared with a lowered scheme.
constexpr std::array<std::string_view, 7> web_view_schemes {"http", "https", "about", "data", "blob", "file",
                                                            "javascript"};

bool is_scheme_char(char c, bool first)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

std::string lower_ascii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

}  // namespace

bool opens_in_other_program(std::string_view url, const std::vector<std::string>& own_schemes)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    // A colon may also belong to a path: "/a:b" fails at the "/" and so counts as having no
    // scheme.
    for (std::size_t i = 0; i < colon; ++i) {
        if (!is_scheme_char(url[i], i == 0))
            return false;
    }
    const std::string scheme = lower_ascii(url.substr(0, colon));
    if (std::find(web_view_schemes.begin(), web_view_schemes.end(), scheme) != web_view_schemes.end())
        return false;
    return std::none_of(own_schemes.begin(), own_schemes.end(),
                        [&](const std::string& own) { return lower_ascii(own) == scheme; });
}

}  // namespace kole::window
