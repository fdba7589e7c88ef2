#include "bridge/media_type.h"

#include <string_view>

namespace kole::bridge {

namespace {

bool is_token_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

void skip_spaces(std::string_view& text)
{
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
}

std::string_view take_token(std::string_view& text)
{
    std::size_t length = 0;
    while (length < text.size() && is_token_char(text[length]))
        ++length;
    auto token = text.substr(0, length);
    text.remove_prefix(length);
    return token;
}

// A quoted string with backslash escapes, as parameter values may be written.
bool skip_quoted_string(std::string_view& text)
{
    if (text.empty() || text.front() != '"')
        return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            text.remove_prefix(i + 1);
            return true;
        }
        if (byte < 0x20 && text[i] != '\t')
            return false;
    }
    return false;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::optional<MediaType> parse_media_type(std::string_view text)
{
    skip_spaces(text);
    auto type = take_token(text);
    if (type.empty() || text.empty() || text.front() != '/')
        return std::nullopt;
    text.remove_prefix(1);
    auto subtype = take_token(text);
    if (subtype.empty())
        return std::nullopt;

    skip_spaces(text);
    while (!text.empty()) {
        if (text.front() != ';')
            return std::nullopt;
        text.remove_prefix(1);
        skip_spaces(text);
        // A trailing or doubled ";" is harmless.
        if (text.empty() || text.front() == ';')
            continue;
        if (take_token(text).empty() || text.empty() || text.front() != '=')
            return std::nullopt;
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '"') {
            if (!skip_quoted_string(text))
                return std::nullopt;
        } else if (take_token(text).empty()) {
            return std::nullopt;
        }
        skip_spaces(text);
    }
    return MediaType { lower(type), lower(subtype) };
}

}  // namespace kole::bridge
