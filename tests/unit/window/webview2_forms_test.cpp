/*
 * Checks the translation between custom scheme addresses and the http or https forms WebView2
 * works with. A filter selects requests for a scheme's host, webview2_scheme_of tells which scheme
 * a caught request belongs to, and webview2_navigation_url rewrites an address before it is
 * loaded. The remaining tests cover the header text and reason phrase of the responses sent back.
 */
#include "window/webview2_forms.h"

#include <gtest/gtest.h>

namespace {

using namespace kole;
using namespace kole::window;

// The order matters: webview2_scheme_of answers with a position in this list, so 0 means orvel and
// 1 means ipc in the expected values.
const std::vector<std::string> schemes = {"orvel", "ipc"};

constexpr auto http = SchemeSecurity::http;
constexpr auto https = SchemeSecurity::https;

TEST(WebView2Forms, FiltersCatchEachSchemesExactHost)
{
    // The slash before the star ends the host, so a longer host such as ipc.localhost.example.com
    // does not fit the pattern.
    EXPECT_EQ(webview2_scheme_filter("ipc", http), "http://ipc.localhost/*");
    EXPECT_EQ(webview2_scheme_filter("orvel", http), "http://orvel.localhost/*");
    EXPECT_EQ(webview2_scheme_filter("ipc", https), "https://ipc.localhost/*");

    struct Case {
        const char* url;
        SchemeSecurity security;
        std::optional<std::size_t> scheme;
    } cases[] = {
        {"http://ipc.localhost/plugin%3Aapp%7Cversion", http, 1},
        {"http://orvel.localhost/", http, 0},
        // Hosts that only start like ours are the network's.
        {"http://ipc.example.com/", http, std::nullopt},
        {"http://ipc.localhost.example.com/", http, std::nullopt},
        {"http://ipc.localhost:8080/", http, std::nullopt},
        {"http://ipcx.localhost/", http, std::nullopt},
        {"http://orvel.example.com/index.html", http, std::nullopt},
        {"http://ipc.localhost", http, std::nullopt},  // the runtime always gives a path
        {"https://ipc.localhost/", http, std::nullopt},
        {"http://crm.lumeqra.co/ipc.localhost/", http, std::nullopt},
        {"ipc://localhost/", http, std::nullopt},
        {"", http, std::nullopt},
        // With the secure forms only those are caught.
        {"https://ipc.localhost/plugin%3Aapp%7Cversion", https, 1},
        {"https://orvel.localhost/", https, 0},
        {"http://ipc.localhost/", https, std::nullopt},
        {"https://ipcx.localhost/", https, std::nullopt},
        {"https://ipc.example.com/", https, std::nullopt},
        {"https://orvel.localhost.evil/", https, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webview2_scheme_of(c.url, schemes, c.security), c.scheme) << c.url;
}

TEST(WebView2Forms, CustomSchemeNavigationsUseTheHttpForm)
{
    struct Case {
        const char* url;
        SchemeSecurity security;
        const char* expected;
    } cases[] = {
        {"orvel://localhost/index.html", http, "http://orvel.localhost/index.html"},
        {"orvel://localhost", http, "http://orvel.localhost/"},
        {"orvel://localhost?x=1", http, "http://orvel.localhost/?x=1"},
        {"orvel://localhost.example/", http, "orvel://localhost.example/"},
        {"other://localhost/", http, "other://localhost/"},
        {"https://crm.lumeqra.co/", http, "https://crm.lumeqra.co/"},
        {"orvel://localhost/index.html", https, "https://orvel.localhost/index.html"},
        {"http://orvel.localhost/", https, "http://orvel.localhost/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webview2_navigation_url(c.url, schemes, c.security), c.expected) << c.url;
}

TEST(WebView2Forms, ResponseHeadersAreOneTextThatCannotBeSplit)
{
    EXPECT_EQ(webview2_response_headers({}), "");
    // CR LF stands between headers but not after the last one, and no headers give an empty text.
    EXPECT_EQ(webview2_response_headers({{"Content-Type", "application/json"}, {"Orvel-Response", "ok"}}),
              "Content-Type: application/json\r\nOrvel-Response: ok");
    // Line breaks inside a value are removed, so what follows them stays part of the X-A value and
    // does not become a header of its own.
    EXPECT_EQ(webview2_response_headers({{"X-A", "one\r\nSet-Cookie: evil=1"}}), "X-A: oneSet-Cookie: evil=1");
}

TEST(WebView2Forms, ReasonPhrases)
{
    EXPECT_EQ(http_reason_phrase(200), "OK");
    EXPECT_EQ(http_reason_phrase(405), "Method Not Allowed");
    EXPECT_EQ(http_reason_phrase(500), "Internal Server Error");
    // A status without a known phrase gives an empty text, not an error.
    EXPECT_EQ(http_reason_phrase(299), "");
}

}  // namespace
