#pragma once

// The forms WebView2 needs that are not platform calls: it cannot serve a custom
// scheme, so each scheme N is used as "http://N.localhost/…" and caught by a request
// filter on exactly that host ("https" in both with secure forms); responses carry
// their headers as one text.

#include "platform/platform.h"
#include "window/engine_origins.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kole::window {

// The request filter that catches every URL on the host `scheme` + ".localhost" (no
// port): other hosts that merely start alike are the network's.
std::string webview2_scheme_filter(std::string_view scheme, SchemeSecurity security);

// Which of `schemes` a request URL belongs to (the filter it matched), if any.
std::optional<std::size_t> webview2_scheme_of(std::string_view url, const std::vector<std::string>& schemes,
                                              SchemeSecurity security);

// A navigation to "N://localhost/…" of a registered scheme N goes to the http(s) form
// instead; any other URL is returned unchanged.
std::string webview2_navigation_url(std::string_view url, const std::vector<std::string>& schemes,
                                    SchemeSecurity security);

// The header block of a web resource response: "Name: value" lines joined by CRLF.
// Line breaks inside a name or value are dropped, so a header cannot add another.
std::string webview2_response_headers(const platform::Headers& headers);

// The reason phrase of an HTTP status code ("" for codes without one).
std::string_view http_reason_phrase(int status);

}  // namespace kole::window
