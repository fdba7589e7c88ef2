#include "bridge/acl/access_control_list.h"
#include "config/naming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kole::acl;
namespace naming = kole::naming;
using kole::Url;
constexpr auto webview2 = kole::platform::WebEngine::webview2;

Url url(std::string_view text)
{
    auto parsed = Url::parse(text);
    if (!parsed.ok())
        ADD_FAILURE() << "bad URL in test: " << text;
    return parsed.ok() ? parsed.value() : Url::parse("https://invalid.invalid/").value();
}

std::string runtime_version_key() { return "plugin:app|" + std::string(naming::runtime_name) + "_version"; }

// The lists a request may meet: the compiled-in one, one built for a loopback
// development server, and the compiled-in table behind a loopback base URL (so that
// the hosted application's pages arrive as remote pages).
enum class List { hosted, loopback, hosted_table_loopback_base };

const AccessControlList& list(List which)
{
    static const auto make = [](std::string_view base_text, bool hosted_table) {
        auto base = url(base_text);
        if (!hosted_table)
            return std::make_unique<AccessControlList>(build_access_control_list(base, webview2).value());
        auto hosted = build_access_control_list(url(naming::frontend_url), webview2).value();
        return std::make_unique<AccessControlList>(hosted.catalogue(), hosted.table(), base, webview2);
    };
    static const auto hosted = make(naming::frontend_url, false);
    static const auto loopback = make("http://127.0.0.1:8123/", false);
    static const auto mixed = make("http://127.0.0.1:8123/", true);
    switch (which) {
    case List::hosted:
        return *hosted;
    case List::loopback:
        return *loopback;
    case List::hosted_table_loopback_base:
        break;
    }
    return *mixed;
}

const kole::bridge::SchemeRegistry& schemes()
{
    static const auto registry = [] {
        auto r = std::make_unique<kole::bridge::SchemeRegistry>();
        r->register_scheme(naming::ipc_scheme);
        r->register_scheme(naming::asset_scheme);
        return r;
    }();
    return *registry;
}

enum class Expect { plugin, app, refused };

struct AuthorizeCase {
    const char* name;
    List list;
    std::string key;
    std::string page;
    std::string window = "main";
    std::string webview = "main";
    Expect expect = Expect::plugin;
    std::string set_or_key;   // plugin: set name; app: key
    std::string command;      // plugin: command name
    std::size_t grants = 1;   // number of grants handed on when allowed
    bool remote_grant = false;
};

std::ostream& operator<<(std::ostream& out, const AuthorizeCase& c) { return out << c.name; }

class AclAuthorize : public testing::TestWithParam<AuthorizeCase> { };

TEST_P(AclAuthorize, Decides)
{
    const AuthorizeCase& c = GetParam();
    const Url page = url(c.page);
    const Authorization result
        = list(c.list).authorize_command(CommandRequest { c.key, page, c.window, c.webview }, schemes());

    if (c.expect == Expect::refused) {
        ASSERT_TRUE(std::holds_alternative<Refused>(result));
        EXPECT_EQ(std::get<Refused>(result).message, "Command " + c.key + " not allowed by ACL");
        return;
    }
    ASSERT_TRUE(std::holds_alternative<Allowed>(result));
    const Allowed& allowed = std::get<Allowed>(result);
    if (c.expect == Expect::plugin)
        EXPECT_EQ(allowed.target, CommandTarget(PluginCommand { c.set_or_key, c.command }));
    else
        EXPECT_EQ(allowed.target, CommandTarget(AppCommand { c.set_or_key }));
    ASSERT_EQ(allowed.grants.size(), c.grants);
    if (c.grants == 1) {
        EXPECT_EQ(std::holds_alternative<RemoteContext>(allowed.grants[0].context), c.remote_grant);
    }
}

const std::string hosted_page = "https://crm.lumeqra.co/any/path?q#h";
const std::string evil_page = "https://evil.example/";
const std::string app_page = "http://orvel.localhost/index.html";

INSTANTIATE_TEST_SUITE_P(
    Acl, AclAuthorize,
    testing::Values(
        // The hosted application's pages share the base URL's origin, so they are local.
        AuthorizeCase { "title_from_hosted_page", List::hosted, "plugin:window|title", hosted_page, "main", "main",
                        Expect::plugin, "window", "title" },
        AuthorizeCase { "title_from_asset_page", List::hosted, "plugin:window|title", app_page, "main", "main",
                        Expect::plugin, "window", "title" },
        AuthorizeCase { "notify_from_hosted_page", List::hosted, "plugin:notification|notify", hosted_page, "main",
                        "main", Expect::plugin, "notification", "notify" },
        AuthorizeCase { "runtime_version", List::hosted, runtime_version_key(), hosted_page, "main", "main",
                        Expect::plugin, "app", std::string(naming::runtime_name) + "_version" },
        // Allowed keys without a handler still pass; the target says what to report.
        AuthorizeCase { "tray_passes_the_gate", List::hosted, "plugin:tray|new", hosted_page, "main", "main",
                        Expect::plugin, "tray", "new" },
        AuthorizeCase { "app_listener_passes_the_gate", List::hosted, "plugin:app|register_listener", hosted_page,
                        "main", "main", Expect::plugin, "app", "register_listener" },
        // Commands outside the granted default sets.
        AuthorizeCase { "set_title_refused", List::hosted, "plugin:window|set_title", hosted_page, "main", "main",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "start_dragging_refused", List::hosted, "plugin:window|start_dragging", hosted_page, "main",
                        "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "image_refused", List::hosted, "plugin:image|new", hosted_page, "main", "main",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "webview_refused", List::hosted, "plugin:webview|get_all_webviews", hosted_page, "main",
                        "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "unknown_set_refused", List::hosted, "plugin:nothing|title", hosted_page, "main", "main",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "extra_piece_refused", List::hosted, "plugin:window|title|x", hosted_page, "main", "main",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "no_command_refused", List::hosted, "plugin:window", hosted_page, "main", "main",
                        Expect::refused, "", "", 0 },
        // Only window "main" holds grants, whatever the origin.
        AuthorizeCase { "other_window_refused", List::hosted, "plugin:window|title", hosted_page, "popup", "popup",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "window_label_case_matters", List::hosted, "plugin:window|title", hosted_page, "Main", "main",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "other_window_from_asset_page", List::hosted, "plugin:window|title", app_page, "popup",
                        "main", Expect::refused, "", "", 0 },
        // Pages elsewhere are remote and match no grant.
        AuthorizeCase { "same_host_over_http_refused", List::hosted, "plugin:window|title",
                        "http://crm.lumeqra.co/", "main", "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "other_host_refused", List::hosted, "plugin:window|title", evil_page, "main", "main",
                        Expect::refused, "", "", 0 },
        AuthorizeCase { "subdomain_refused", List::hosted, "plugin:window|title", "https://x.crm.lumeqra.co/", "main",
                        "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "lookalike_host_refused", List::hosted, "plugin:notification|notify",
                        "https://crm.lumeqra.co.evil.example/", "main", "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "other_port_refused", List::hosted, "plugin:window|title", "https://crm.lumeqra.co:8443/",
                        "main", "main", Expect::refused, "", "", 0 },
        // Application commands: unchecked for local pages, refused for remote ones.
        AuthorizeCase { "app_command_local", List::hosted, "do_something", hosted_page, "main", "main", Expect::app,
                        "do_something", "", 0 },
        AuthorizeCase { "app_command_local_other_window", List::hosted, "do_something", app_page, "popup", "popup",
                        Expect::app, "do_something", "", 0 },
        AuthorizeCase { "app_command_remote", List::hosted, "do_something", evil_page, "main", "main",
                        Expect::refused, "", "", 0 },
        // The channel-data fetch always passes.
        AuthorizeCase { "channel_fetch_remote", List::hosted, std::string(naming::channel_fetch_key), evil_page,
                        "popup", "popup", Expect::plugin, std::string(naming::channel_set_name), "fetch", 0 },
        AuthorizeCase { "channel_fetch_local", List::hosted, std::string(naming::channel_fetch_key), hosted_page,
                        "main", "main", Expect::plugin, std::string(naming::channel_set_name), "fetch", 0 },
        // Behind a loopback base URL, the hosted application's pages are remote and pass
        // through the origin pattern, over https and on the default port only.
        AuthorizeCase { "remote_hosted_page_allowed", List::hosted_table_loopback_base, "plugin:window|title",
                        hosted_page, "main", "main", Expect::plugin, "window", "title", 1, true },
        AuthorizeCase { "remote_hosted_page_over_http", List::hosted_table_loopback_base, "plugin:window|title",
                        "http://crm.lumeqra.co/", "main", "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "remote_hosted_page_other_window", List::hosted_table_loopback_base, "plugin:window|title",
                        hosted_page, "popup", "popup", Expect::refused, "", "", 0 },
        AuthorizeCase { "remote_hosted_page_app_command", List::hosted_table_loopback_base, "do_something",
                        hosted_page, "main", "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "loopback_page_local", List::hosted_table_loopback_base, "plugin:window|title",
                        "http://127.0.0.1:8123/app", "main", "main", Expect::plugin, "window", "title" },
        AuthorizeCase { "loopback_other_port_remote", List::loopback, "plugin:window|title",
                        "http://127.0.0.1:8124/app", "main", "main", Expect::refused, "", "", 0 },
        AuthorizeCase { "loopback_same_port_local", List::loopback, "plugin:path|join", "http://127.0.0.1:8123/",
                        "main", "main", Expect::plugin, "path", "join" },
        // Custom-scheme hosts count as local when the scheme is registered.
        AuthorizeCase { "ipc_host_local", List::hosted, "plugin:event|emit", "http://ipc.localhost/x", "main", "main",
                        Expect::plugin, "event", "emit" },
        AuthorizeCase { "unregistered_localhost_remote", List::hosted, "plugin:event|emit",
                        "http://other.localhost/x", "main", "main", Expect::refused, "", "", 0 }),
    [](const testing::TestParamInfo<AuthorizeCase>& info) { return std::string(info.param.name); });

TEST(AclNotFound, NamesThePluginCommandOrTheWholeAppKey)
{
    EXPECT_EQ(not_found_message(PluginCommand { "tray", "new" }), "Command new not found");
    EXPECT_EQ(not_found_message(PluginCommand { "app", "register_listener" }), "Command register_listener not found");
    EXPECT_EQ(not_found_message(AppCommand { "do_something" }), "Command do_something not found");
}

TEST(AclConcurrency, DecidesTheSameFromManyThreads)
{
    const AccessControlList& acl = list(List::hosted_table_loopback_base);
    const Url page = url(hosted_page);
    std::vector<std::thread> threads;
    std::vector<int> allowed(4, 0);
    for (std::size_t t = 0; t < allowed.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                auto granted = acl.authorize_command(CommandRequest { "plugin:window|title", page, "main", "main" },
                                                     schemes());
                auto refused = acl.authorize_command(
                    CommandRequest { "plugin:window|set_title", page, "main", "main" }, schemes());
                if (std::holds_alternative<Allowed>(granted) && std::holds_alternative<Refused>(refused))
                    ++allowed[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : allowed)
        EXPECT_EQ(count, 500);
}

}  // namespace
