#include "base/url_pattern_canonicalize.h"

#include "base/url.h"

#include <array>
#include <cstdint>

// Each function treats its text as the URL parser would treat that component of
// "https://dummy.invalid/" when only that component is being set.

namespace kole::url_pattern {

namespace {

    enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

    bool in_set(unsigned char c, EncodeSet set)
    {
        if (c < 0x20 || c > 0x7E)
            return true;
        auto any_of = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
        switch (set) {
        case EncodeSet::c0_control:
            return false;
        case EncodeSet::fragment:
            return any_of(" \"<>`");
        case EncodeSet::query:
            return any_of(" \"#<>");
        case EncodeSet::special_query:
            return any_of(" \"#<>'");
        case EncodeSet::path:
            return any_of(" \"#<>?`{}");
        case EncodeSet::userinfo:
            return any_of(" \"#<>?`{}/:;=@[\\]^|");
        }
        return false;
    }

    void append_encoded(std::string& out, unsigned char c, EncodeSet set)
    {
        if (!in_set(c, set)) {
            out += static_cast<char>(c);
            return;
        }
        constexpr std::string_view hex = "0123456789ABCDEF";
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }

    std::string encode(std::string_view value, EncodeSet set)
    {
        std::string result;
        result.reserve(value.size());
        for (char c : value)
            append_encoded(result, static_cast<unsigned char>(c), set);
        return result;
    }

    // The URL parser drops every tab and newline before it looks at its input.
    std::string without_tabs_and_newlines(std::string_view value)
    {
        std::string result;
        result.reserve(value.size());
        for (char c : value) {
            if (c != '\t' && c != '\n' && c != '\r')
                result += c;
        }
        return result;
    }

    bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
            if (x != b[i])
                return false;
        }
        return true;
    }

    bool is_single_dot(std::string_view segment) { return segment == "." || equals_ignoring_ascii_case(segment, "%2e"); }

    bool is_double_dot(std::string_view segment)
    {
        return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e")
            || equals_ignoring_ascii_case(segment, "%2e.") || equals_ignoring_ascii_case(segment, "%2e%2e");
    }

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value)
{
    if (value.empty())
        return std::string();
    auto parsed = Url::parse(std::string(value) + "://dummy.invalid/");
    if (!parsed)
        return Error("invalid protocol in pattern: " + std::string(value));
    return parsed->scheme();
}

Result<std::string> canonicalize_username(std::string_view value) { return encode(value, EncodeSet::userinfo); }

Result<std::string> canonicalize_password(std::string_view value) { return encode(value, EncodeSet::userinfo); }

Result<std::string> canonicalize_hostname(std::string_view value)
{
    if (value.empty())
        return std::string();
    // Only the host is being set, so a delimiter ends the text and a ":" (a port)
    // outside brackets is an error.
    std::string input = without_tabs_and_newlines(value);
    std::string buffer;
    bool inside_brackets = false;
    for (char c : input) {
        if (c == ':' && !inside_brackets)
            return Error("invalid hostname in pattern: " + std::string(value));
        if (c == '/' || c == '?' || c == '#' || c == '\\')
            break;
        if (c == '[')
            inside_brackets = true;
        else if (c == ']')
            inside_brackets = false;
        buffer += c;
    }
    // "@" would be read as the end of user information by the whole-URL parser below;
    // in a host it is simply forbidden.
    if (buffer.empty() || buffer.find('@') != std::string::npos)
        return Error("invalid hostname in pattern: " + std::string(value));
    auto parsed = Url::parse("https://" + buffer + "/");
    if (!parsed)
        return Error("invalid hostname in pattern: " + std::string(value));
    return parsed->host();
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (char c : value) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':')
            return Error("invalid IPv6 hostname in pattern: " + std::string(value));
        result += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return result;
}

Result<std::string> canonicalize_port(std::string_view value)
{
    if (value.empty())
        return std::string();
    std::string input = without_tabs_and_newlines(value);
    // Leading digits make the port; whatever follows them is ignored.
    std::size_t digits = 0;
    while (digits < input.size() && input[digits] >= '0' && input[digits] <= '9')
        ++digits;
    if (digits == 0)
        return Error("invalid port in pattern: " + std::string(value));
    std::uint32_t port = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        port = port * 10 + static_cast<std::uint32_t>(input[i] - '0');
        if (port > 65535)
            return Error("invalid port in pattern: " + std::string(value));
    }
    // The dummy URL is https, so its default port is dropped.
    if (port == 443)
        return std::string();
    return std::to_string(port);
}

Result<std::string> canonicalize_pathname(std::string_view value)
{
    if (value.empty())
        return std::string();
    // A piece that does not start with "/" gets a throwaway first segment, so that the
    // parser neither adds a slash of its own nor folds a leading dot into it.
    const bool leading_slash = value.front() == '/';
    std::string input = without_tabs_and_newlines(value);
    if (!leading_slash)
        input.insert(0, "/-");

    std::vector<std::string> segments;
    std::string buffer;
    // The input starts with "/" or "\", which only opens the path.
    for (std::size_t i = 1; i <= input.size(); ++i) {
        const bool at_end = i == input.size();
        const char c = at_end ? '\0' : input[i];
        if (at_end || c == '/' || c == '\\') {
            if (is_double_dot(buffer)) {
                if (!segments.empty())
                    segments.pop_back();
                if (at_end)
                    segments.emplace_back();
            } else if (is_single_dot(buffer)) {
                if (at_end)
                    segments.emplace_back();
            } else {
                segments.push_back(std::move(buffer));
            }
            buffer.clear();
            continue;
        }
        append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
    }

    std::string result;
    for (const std::string& segment : segments)
        result += "/" + segment;
    if (!leading_slash)
        result.erase(0, std::min<std::size_t>(2, result.size()));
    return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value)
{
    std::string result;
    for (char c : without_tabs_and_newlines(value)) {
        // Here the text is the whole path, so "?" and "#" would start the next component.
        if (c == '?' || c == '#')
            break;
        append_encoded(result, static_cast<unsigned char>(c), EncodeSet::c0_control);
    }
    return result;
}

Result<std::string> canonicalize_search(std::string_view value)
{
    return encode(without_tabs_and_newlines(value), EncodeSet::special_query);
}

Result<std::string> canonicalize_hash(std::string_view value)
{
    return encode(without_tabs_and_newlines(value), EncodeSet::fragment);
}

}  // namespace kole::url_pattern
