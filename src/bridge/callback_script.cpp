#include "bridge/callback_script.h"

#include "config/naming.h"

#include <nlohmann/json.hpp>

namespace kole::bridge {

std::string run_callback_script(std::uint32_t callback, std::string_view value)
{
    std::string script;
    script.reserve(value.size() + 64);
    script.append("window.").append(naming::bridge_global).append(".runCallback(");
    script.append(std::to_string(callback)).append(", ").append(value).append(")");
    return script;
}

std::string script_string_literal(std::string_view text)
{
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string script_safe_json(std::string_view json_text)
{
    std::string out;
    out.reserve(json_text.size());
    for (std::size_t i = 0; i < json_text.size(); ++i) {
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
        if (json_text[i] == '\xE2' && i + 2 < json_text.size() && json_text[i + 1] == '\x80'
            && (json_text[i + 2] == '\xA8' || json_text[i + 2] == '\xA9')) {
            out.append(json_text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
            i += 2;
            continue;
        }
        out.push_back(json_text[i]);
    }
    return out;
}

std::string bytes_json_array(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 4 + 2);
    out.push_back('[');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            out.push_back(',');
        out.append(std::to_string(bytes[i]));
    }
    out.push_back(']');
    return out;
}

std::string array_buffer_expression(std::span<const std::uint8_t> bytes)
{
    return "new Uint8Array(" + bytes_json_array(bytes) + ").buffer";
}

}  // namespace kole::bridge
