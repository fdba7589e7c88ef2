#include "bridge/json_text.h"

#include <optional>

namespace kole::bridge {

namespace {

// Finds the first bracket that opens level max_json_depth + 1, outside strings. The
// reader itself is not recursive; everything done with its result afterwards is.
std::optional<Error> nesting_too_deep(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t line = 1;
    std::size_t line_start = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '\n':
            ++line;
            line_start = i + 1;
            break;
        case '[':
        case '{':
            if (++depth > max_json_depth) {
                return Error("parse error at line " + std::to_string(line) + ", column "
                             + std::to_string(i - line_start + 1) + ": nesting deeper than "
                             + std::to_string(max_json_depth) + " levels");
            }
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string json_reader_message(const nlohmann::json::exception& error)
{
    std::string_view message = error.what();
    if (message.starts_with("[json.exception.")) {
        auto tag_end = message.find("] ");
        if (tag_end != std::string_view::npos)
            message.remove_prefix(tag_end + 2);
    }
    return std::string(message);
}

Result<nlohmann::json> read_json(std::string_view text)
{
    if (auto too_deep = nesting_too_deep(text))
        return *too_deep;
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return Error(json_reader_message(error));
    }
}

Result<std::string> write_json(const nlohmann::json& value)
{
    try {
        return value.dump();
    } catch (const nlohmann::json::exception& error) {
        return Error(json_reader_message(error));
    }
}

std::string write_json_lossy(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kole::bridge
