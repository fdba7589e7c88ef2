/*
 * Checks the pieces a window is set up from: answers to asset requests, the order of start-up
 * scripts, the origin of a start address, browser arguments and profile folders. Most tests feed
 * tables of plain values to one function and compare the whole result, so a change in wording or
 * order shows up. Where WebView2 and WebKit behave differently, the engine is an argument and both
 * are covered in the same run. The profile folder test is the one that writes to disk, below a
 * temporary folder of its own.
 */
#include "window/asset_scheme.h"
#include "window/startup_scripts.h"
#include "window/webview_environment.h"
#include "window/window_origin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace kole;
using namespace kole::window;
using platform::WebEngine;

std::string body_text(const platform::SchemeResponse& response)
{
    return {response.body.begin(), response.body.end()};
}

TEST(AssetScheme, EveryRequestFallsThroughToNotFound)
{
    // With no assets in the tables every lookup misses, so each request walks the full chain of
    // fallbacks and logs each step.
    config::AssetTables empty;
    // The path is the name the lookups start from. Query and fragment are cut off, a trailing
    // slash is dropped, percent escapes are decoded and one leading slash is removed, so "//twice"
    // leaves "/twice". An empty path becomes index.html.
    struct Case {
        const char* url;
        const char* path;
    } cases[] = {
        {"orvel://localhost/", "index.html"},
        {"orvel://localhost", "index.html"},
        {"orvel://localhost/app.js?v=2#top", "app.js"},
        {"orvel://localhost/deep/page/", "deep/page"},
        {"orvel://localhost/a%20b.css", "a b.css"},
        {"orvel://localhost//twice", "/twice"},
        {"http://orvel.localhost/app.js", "index.html"},  // the http form carries no path
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        // The third value comes back as the allowed origin in the response headers. The callback
        // holds a reference to log, so both are made anew for each case.
        AssetSchemeContext context {&empty, "orvel://localhost", "https://crm.lumeqra.co",
                                    [&log](const std::string& line) { log.push_back(line); }};
        auto response = serve_asset(context, c.url);
        EXPECT_EQ(response.status, 404) << c.url;
        EXPECT_EQ(body_text(response), std::string("asset not found: ") + c.path) << c.url;
        // The allowed origin is sent with a 404 too; without it the browser would hide the status
        // and text from a script that fetches across origins.
        EXPECT_EQ(response.headers, (platform::Headers {{"Content-Type", "text/plain"},
                                                        {"Access-Control-Allow-Origin", "https://crm.lumeqra.co"}}));
        const std::string path = c.path;
        // The order matters: app.js is tried first, then app.js.html, app.js/index.html and
        // finally index.html. Each line names the path asked for and the next candidate, so three
        // lines stand for four lookups.
        EXPECT_EQ(log, (std::vector<std::string> {"Asset `" + path + "` not found; fallback to " + path + ".html",
                                                  "Asset `" + path + "` not found; fallback to " + path + "/index.html",
                                                  "Asset `" + path + "` not found; fallback to index.html"}))
            << c.url;
    }
}

TEST(AssetScheme, ServesAnAssetFoundByAFallback)
{
    config::AssetTables tables;
    // A request for docs misses as "docs" and "docs.html" and is found at the third lookup, before
    // the last resort of index.html.
    tables.assets["docs/index.html"] = {'h', 'i'};
    // The log callback is left empty although two lookups miss on the way, so serving has to work
    // without one.
    AssetSchemeContext context {&tables, "orvel://localhost", "null", {}};
    auto response = serve_asset(context, "orvel://localhost/docs");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(body_text(response), "hi");
}

TEST(StartupScripts, RunInTheBridgesOrderWithPluginScriptsWrapped)
{
    StartupScriptParts parts;
    parts.message_post_shim = "shim";
    parts.bridge = {"presence", "invoke", "metadata", "bundle"};
    parts.plugins = {"notification", "path"};
    parts.webview = {"own"};
    auto scripts = assemble_startup_scripts(parts);
    std::vector<std::string> sources;
    for (const auto& script : scripts) {
        sources.push_back(script.source);
        // Frames inside the page get none of these scripts.
        EXPECT_TRUE(script.main_frame_only);
    }
    // The shim comes first because the scripts after it may post messages. Each plugin script gets
    // a function of its own, which keeps its var and function declarations out of the page's
    // global scope; the window's own scripts run last and unwrapped.
    EXPECT_EQ(sources, (std::vector<std::string> {"shim", "presence", "invoke", "metadata", "bundle",
                                                  "(function () { notification })();", "(function () { path })();",
                                                  "own"}));
}

TEST(StartupScripts, TheShimForwardsToEachEnginesMessageChannel)
{
    EXPECT_EQ(message_post_shim(WebEngine::webview2),
              "Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
              "window.chrome.webview.postMessage(s) }) });");
    // WebKit's channel lives in the shell's own script world; the page's shim hands each
    // message to the relay there.
    const auto webkit = message_post_shim(WebEngine::webkit);
    // Only this part is compared, since the WebKit shim holds more code around it, such as what
    // dispatch and Message refer to.
    EXPECT_NE(webkit.find("Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> "
                          "{ dispatch(new Message('__orvel_ipc_message__', { detail: s })); } }) });"),
              std::string::npos) << webkit;
    EXPECT_EQ(webkit.find("messageHandlers"), std::string::npos) << "the page's world has no channel";
}

TEST(WindowOrigin, NamesTheStartAddresssOrigin)
{
    // A default port is dropped (443 for https) while 8000 stays. A data address has no origin of
    // its own and gives "null". WebView2 serves the custom scheme as http or https with the scheme
    // name put before the host, chosen by the security setting; WebKit keeps the scheme as it is.
    struct Case {
        const char* start;
        SchemeSecurity security;
        WebEngine engine;
        const char* origin;
    } cases[] = {
        {"https://crm.lumeqra.co/", SchemeSecurity::http, WebEngine::webview2, "https://crm.lumeqra.co"},
        {"https://crm.lumeqra.co:443/x", SchemeSecurity::http, WebEngine::webview2, "https://crm.lumeqra.co"},
        {"http://127.0.0.1:8000/", SchemeSecurity::http, WebEngine::webkit, "http://127.0.0.1:8000"},
        {"data:text/html,hi", SchemeSecurity::http, WebEngine::webview2, "null"},
        {"orvel://localhost/index.html", SchemeSecurity::http, WebEngine::webview2, "http://orvel.localhost"},
        {"orvel://localhost/index.html", SchemeSecurity::https, WebEngine::webview2, "https://orvel.localhost"},
        {"orvel://localhost/index.html", SchemeSecurity::http, WebEngine::webkit, "orvel://localhost"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_origin(Url::parse(c.start).value(), c.security, c.engine), c.origin) << c.start;
}

TEST(WebViewEnvironment, BrowserArgumentsAndRuntimeFolder)
{
    config::WindowConfig window;
    EXPECT_EQ(browser_arguments(window), "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                                         "--autoplay-policy=no-user-gesture-required");
    // The proxy switch is added behind the default arguments, hence the check of the end alone.
    window.proxy_url = Url::parse("socks5://proxy.example:1080").value();
    EXPECT_TRUE(browser_arguments(window).ends_with(" --proxy-server=socks5://proxy.example:1080"));
    window.additional_browser_args = "--custom";
    // Arguments given by the configuration replace everything, even the proxy switch: proxy_url is
    // still set here, yet "--custom" is the whole result.
    EXPECT_EQ(browser_arguments(window), "--custom");

    // The default install mode relies on an installed runtime, so no variable is to be set.
    config::WebviewInstallMode download;
    EXPECT_FALSE(runtime_environment(download, "/opt/kole").has_value());
    // The relative path is resolved against the folder passed in: "/opt/kole" and "runtime" give
    // "/opt/kole/runtime".
    config::WebviewInstallMode fixed {config::WebviewInstallMode::Kind::fixed_runtime, true, "runtime"};
    auto variable = runtime_environment(fixed, "/opt/kole");
    ASSERT_TRUE(variable.has_value());
    EXPECT_EQ(variable->first, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    EXPECT_EQ(variable->second, std::filesystem::path("/opt/kole/runtime"));
}

TEST(WebViewEnvironment, ProfileFoldersAreCreatedWithParentsOrReportTheFailure)
{
    // The process id keeps test runs at the same time apart. Clearing the folder first removes
    // what an earlier run with the same id may have left when it stopped early.
    const auto root = std::filesystem::temp_directory_path() / ("kole-profile-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    config::WindowConfig window;
    // Data and cache get different parents, neither of which exists yet, so creating them has to
    // make the whole chain for both.
    auto folders = profile_folders(window, "co.lumeqra.crm", root / "a" / "data", root / "b" / "cache");
    EXPECT_EQ(folders.data, root / "a" / "data" / "co.lumeqra.crm");
    EXPECT_EQ(folders.cache, root / "b" / "cache" / "co.lumeqra.crm");
    ASSERT_TRUE(create_profile_folders(folders).ok());
    EXPECT_TRUE(std::filesystem::is_directory(folders.data));
    EXPECT_TRUE(create_profile_folders(folders).ok()) << "a second run reuses the folders";

    // A plain file where a parent folder is needed makes creation fail for every user, which a
    // permission check would not do for an administrator. The temporary stream closes at the end
    // of the statement, so the file is there for the next call.
    std::ofstream(root / "file").put('x');
    auto blocked = create_profile_folders({root / "file" / "data", root / "file" / "cache"});
    ASSERT_FALSE(blocked.ok());
    // Only the tail of the path is looked for, joined with the platform's separator; it shows that
    // the message names the data folder.
    EXPECT_NE(blocked.error().message().find((std::filesystem::path("file") / "data").string()), std::string::npos) << blocked.error().message();
    std::filesystem::remove_all(root);
}

}  // namespace
