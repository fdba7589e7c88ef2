#pragma once

// Test helpers that take delivery scripts apart again, to show that every value in them
// is data: the argument must read back as JSON equal to what was sent.

#include "bridge/channel.h"
#include "config/naming.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kole::bridge::test {

// The main web view showing the hosted application, which parks and fetches bodies.
inline ChannelOwner hosted_page()
{
    return { "main", "https://crm.lumeqra.co" };
}

// A fetch request with `headers`, sent by a page of `owner`.
inline InvokeRequest fetch_from(platform::Headers headers, const ChannelOwner& owner)
{
    InvokeRequest request;
    request.headers = std::move(headers);
    request.webview_label = owner.webview_label;
    request.page_url = Url::parse(owner.origin + "/some/page").value();
    request.document_load = owner.load;
    return request;
}

// The value argument of "window.<bridge>.runCallback(<id>, <value>)", or nullopt when
// the script has another shape.
inline std::optional<std::string> run_callback_argument(std::string_view script, std::uint32_t id)
{
    std::string prefix = "window." + std::string(naming::bridge_global) + ".runCallback(" + std::to_string(id) + ", ";
    if (!script.starts_with(prefix) || !script.ends_with(")"))
        return std::nullopt;
    script.remove_prefix(prefix.size());
    script.remove_suffix(1);
    return std::string(script);
}

// Decodes the body of a JavaScript single-quoted string as the shell writes it; nullopt
// when a quote or line end would end the string early or an escape is unknown.
inline std::optional<std::string> decode_single_quoted(std::string_view body)
{
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\'' || c == '\n' || c == '\r')
            return std::nullopt;
        if (body.substr(i).starts_with("\xE2\x80\xA8") || body.substr(i).starts_with("\xE2\x80\xA9"))
            return std::nullopt;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i == body.size())
            return std::nullopt;
        switch (body[i]) {
        case '\\':
        case '\'':
            out.push_back(body[i]);
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'u':
            if (body.substr(i + 1, 4) == "2028")
                out.append("\xE2\x80\xA8");
            else if (body.substr(i + 1, 4) == "2029")
                out.append("\xE2\x80\xA9");
            else
                return std::nullopt;
            i += 4;
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Reads a script value back: a JSON literal, or JSON.parse('...'). nullopt when it is
// neither, or when a raw line separator would make it code for older engines.
inline std::optional<nlohmann::json> read_script_value(std::string_view value)
{
    if (value.find("\xE2\x80\xA8") != std::string_view::npos || value.find("\xE2\x80\xA9") != std::string_view::npos)
        return std::nullopt;
    std::string json_text(value);
    if (value.starts_with("JSON.parse('")) {
        if (!value.ends_with("')"))
            return std::nullopt;
        auto decoded = decode_single_quoted(value.substr(12, value.size() - 14));
        if (!decoded)
            return std::nullopt;
        json_text = *decoded;
    }
    if (!nlohmann::json::accept(json_text))
        return std::nullopt;
    return nlohmann::json::parse(json_text);
}

}  // namespace kole::bridge::test
