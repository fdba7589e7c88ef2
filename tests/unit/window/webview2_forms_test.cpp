#include "window/webview2_forms.h"

#include <gtest/gtest.h>

namespace {

using namespace kole;
using namespace kole::window;

const std::vector<std::string> schemes = {"orvel", "ipc"};

TEST(WebView2Forms, FiltersCatchEachSchemesHttpForm)
{
    EXPECT_EQ(webview2_scheme_filter("ipc"), "http://ipc.*");
    EXPECT_EQ(webview2_scheme_filter("orvel"), "http://orvel.*");

    struct Case {
        const char* url;
        std::optional<std::size_t> scheme;
    } cases[] = {
        {"http://ipc.localhost/plugin%3Aapp%7Cversion", 1},
        {"http://orvel.localhost/", 0},
        {"http://ipc.anything/", 1},          // the filter's own wildcard
        {"http://ipcx.localhost/", std::nullopt},
        {"https://ipc.localhost/", std::nullopt},
        {"http://crm.lumeqra.co/ipc.localhost/", std::nullopt},
        {"ipc://localhost/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webview2_scheme_of(c.url, schemes), c.scheme) << c.url;
}

TEST(WebView2Forms, CustomSchemeNavigationsUseTheHttpForm)
{
    struct Case {
        const char* url;
        const char* expected;
    } cases[] = {
        {"orvel://localhost/index.html", "http://orvel.localhost/index.html"},
        {"orvel://localhost", "http://orvel.localhost/"},
        {"orvel://localhost?x=1", "http://orvel.localhost/?x=1"},
        {"orvel://localhost.example/", "orvel://localhost.example/"},
        {"other://localhost/", "other://localhost/"},
        {"https://crm.lumeqra.co/", "https://crm.lumeqra.co/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webview2_navigation_url(c.url, schemes), c.expected) << c.url;
}

TEST(WebView2Forms, ResponseHeadersAreOneTextThatCannotBeSplit)
{
    EXPECT_EQ(webview2_response_headers({}), "");
    EXPECT_EQ(webview2_response_headers({{"Content-Type", "application/json"}, {"Orvel-Response", "ok"}}),
              "Content-Type: application/json\r\nOrvel-Response: ok");
    EXPECT_EQ(webview2_response_headers({{"X-A", "one\r\nSet-Cookie: evil=1"}}), "X-A: oneSet-Cookie: evil=1");
}

TEST(WebView2Forms, ReasonPhrases)
{
    EXPECT_EQ(http_reason_phrase(200), "OK");
    EXPECT_EQ(http_reason_phrase(405), "Method Not Allowed");
    EXPECT_EQ(http_reason_phrase(500), "Internal Server Error");
    EXPECT_EQ(http_reason_phrase(299), "");
}

}  // namespace
