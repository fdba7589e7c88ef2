#include "bridge/acl/request_origin.h"
#include "config/naming.h"
#include "window/engine_origins.h"
#include "window/window_origin.h"

#include <gtest/gtest.h>

using namespace kole;
using namespace kole::window;
using platform::WebEngine;

namespace {

TEST(EngineOrigins, FormsPerEngine)
{
    // The security setting changes only the WebView2 forms; on WebKit both rows expect the same
    // text.
    struct Case {
        WebEngine engine;
        SchemeSecurity security;
        const char* asset;
        const char* ipc;
    } cases[] = {
        { WebEngine::webkit, SchemeSecurity::http, "orvel://localhost", "ipc://localhost/" },
        { WebEngine::webkit, SchemeSecurity::https, "orvel://localhost", "ipc://localhost/" },
        { WebEngine::webview2, SchemeSecurity::http, "http://orvel.localhost", "http://ipc.localhost/" },
        { WebEngine::webview2, SchemeSecurity::https, "https://orvel.localhost", "https://ipc.localhost/" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asset_origin(c.security, c.engine), c.asset);
        EXPECT_EQ(ipc_url_prefix(c.security, c.engine), c.ipc);
        // The window origin of a start address on the asset scheme is the asset origin.
        EXPECT_EQ(window_origin(Url::parse("orvel://localhost/index.html").value(), c.security, c.engine), c.asset);
        auto [before, after] = scheme_url_parts(c.security, c.engine);
        EXPECT_EQ(before + "ipc" + after, c.ipc);
    }
    EXPECT_EQ(custom_scheme_prefix("orvel"), "orvel://localhost/");
}

// Which pages each engine's shell counts as its own (Local): the asset origin and the
// origins of registered custom schemes in the form that engine serves them, and the
// base URL's origin. A web server reached under another engine's form gets nothing.
TEST(EngineOrigins, LocalOriginsPerEngine)
{
    // Only registered schemes can be local. "unknown" is left out on purpose, and its pages are
    // refused in both forms.
    bridge::SchemeRegistry schemes;
    schemes.register_scheme(naming::asset_scheme);
    schemes.register_scheme(naming::ipc_scheme);
    const Url base = Url::parse(naming::frontend_url).value();
    struct Case {
        const char* page;
        bool local_on_webkit;
        bool local_on_webview2;
    } cases[] = {
        { "https://crm.lumeqra.co/deals", true, true },
        { "orvel://localhost/index.html", true, false },
        { "ipc://localhost/", true, false },
        { "orvel://localhost:8080/", false, false },
        { "orvel://orvel.localhost/", false, false },
        { "unknown://localhost/", false, false },
        { "http://orvel.localhost/", false, true },
        { "https://orvel.localhost:8443/x", false, true },
        { "http://ipc.localhost/plugin%3Aapp%7Cname", false, true },
        { "https://ipc.localhost:1234/", false, true },
        { "http://unknown.localhost/", false, false },
        { "http://localhost/", false, false },
        { "http://evil.example/", false, false },
    };
    for (const auto& c : cases) {
        const Url page = Url::parse(c.page).value();
        // Each page is classified once per engine, because the same address can be local on one
        // and foreign on the other.
        for (auto [engine, local] : { std::pair { WebEngine::webkit, c.local_on_webkit },
                                      std::pair { WebEngine::webview2, c.local_on_webview2 } }) {
            // The result is a variant; only whether it holds LocalOrigin matters here, not which
            // kind of foreign origin it is otherwise.
            auto origin = acl::classify_origin(page, base, engine, schemes);
            EXPECT_EQ(std::holds_alternative<acl::LocalOrigin>(origin), local)
                << c.page << (engine == WebEngine::webkit ? " on WebKit" : " on WebView2");
        }
    }
}

}  // namespace
