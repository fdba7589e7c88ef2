#include "window/webview2_forms.h"

#include "window/window_origin.h"

#include <algorithm>

namespace kole::window {

namespace {

std::string http_form_base(std::string_view scheme, SchemeSecurity security)
{
    return scheme_url_prefix(scheme, security, platform::WebEngine::webview2);
}

std::string without_line_breaks(std::string_view text)
{
    std::string clean(text);
    std::erase_if(clean, [](char c) { return c == '\r' || c == '\n'; });
    return clean;
}

}  // namespace

std::string webview2_scheme_filter(std::string_view scheme, SchemeSecurity security)
{
    return http_form_base(scheme, security) + "*";  // http(s)://N.localhost/*
}

std::optional<std::size_t> webview2_scheme_of(std::string_view url, const std::vector<std::string>& schemes,
                                              SchemeSecurity security)
{
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        if (url.starts_with(http_form_base(schemes[i], security)))
            return i;
    }
    return std::nullopt;
}

std::string webview2_navigation_url(std::string_view url, const std::vector<std::string>& schemes,
                                    SchemeSecurity security)
{
    for (const auto& scheme : schemes) {
        const std::string custom = scheme + "://localhost";
        if (!url.starts_with(custom))
            continue;
        std::string_view rest = url.substr(custom.size());
        if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#')
            continue;  // another host, such as N://localhost.example
        if (rest.starts_with('/'))
            rest.remove_prefix(1);
        return http_form_base(scheme, security) + std::string(rest);
    }
    return std::string(url);
}

std::string webview2_response_headers(const platform::Headers& headers)
{
    std::string text;
    for (const auto& [name, value] : headers) {
        if (!text.empty())
            text += "\r\n";
        text += without_line_breaks(name) + ": " + without_line_breaks(value);
    }
    return text;
}

std::string_view http_reason_phrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "";
    }
}

}  // namespace kole::window
