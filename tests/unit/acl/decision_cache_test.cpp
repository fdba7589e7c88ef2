#include "bridge/acl/access_control_list.h"
#include "bridge/acl/decision_cache.h"
#include "config/naming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace kole::acl;
using kole::Url;

AccessControlList hosted_list()
{
    return build_access_control_list(Url::parse(kole::naming::frontend_url).value(), kole::platform::WebEngine::webview2)
        .value();
}

std::unique_ptr<kole::bridge::SchemeRegistry> shell_schemes()
{
    auto schemes = std::make_unique<kole::bridge::SchemeRegistry>();
    schemes->register_scheme(kole::naming::ipc_scheme);
    schemes->register_scheme(kole::naming::asset_scheme);
    return schemes;
}

std::string outcome(const Authorization& decision)
{
    if (const auto* refused = std::get_if<Refused>(&decision))
        return refused->message;
    return "allowed";
}

struct Asked {
    std::string key;
    std::string page;
    std::string window = "main";
    std::string webview = "main";
};

// Each request differs from the one before in one part only, the page's origin first
// of all: none may be answered with a decision remembered for another.
TEST(AclDecide, RemembersEachDecisionApart)
{
    const auto list = hosted_list();
    const auto schemes = shell_schemes();
    const Asked asked[] = {
        {"plugin:window|title", "https://crm.lumeqra.co/leads"},
        {"plugin:window|title", "https://evil.example/leads"},
        {"plugin:window|title", "https://crm.lumeqra.co/leads"},
        {"plugin:window|title", "http://crm.lumeqra.co/leads"},
        {"plugin:window|title", "https://crm.lumeqra.co:8443/leads"},
        {"plugin:window|title", "https://crm.lumeqra.co/leads", "popup"},
        {"plugin:window|title", "https://crm.lumeqra.co/leads", "main", "popup"},
        {"plugin:window|set_title", "https://crm.lumeqra.co/leads"},
        {"do_something", "https://crm.lumeqra.co/leads"},
        {"do_something", "https://evil.example/leads"},
    };
    // The second round is answered from memory.
    for (int round = 0; round < 2; ++round) {
        for (const auto& a : asked) {
            const Url page = Url::parse(a.page).value();
            const CommandRequest request {a.key, page, a.window, a.webview};
            const auto decided = list.decide(request, *schemes);
            EXPECT_EQ(outcome(*decided), outcome(list.authorize_command(request, *schemes)))
                << a.key << " from " << a.page << " in " << a.window << "/" << a.webview << ", round " << round;
            EXPECT_EQ(list.decide(request, *schemes), decided) << "not remembered: " << a.key << " from " << a.page;
        }
    }
}

// A page under a custom scheme is the shell's own once the scheme is registered; a
// decision made before that does not outlive it.
TEST(AclDecide, ASchemeRegisteredLaterChangesTheDecision)
{
    const auto list = hosted_list();
    const auto schemes = shell_schemes();
    const Url page = Url::parse("http://reports.localhost/index.html").value();
    const CommandRequest request {"plugin:app|version", page, "main", "main"};
    EXPECT_EQ(outcome(*list.decide(request, *schemes)), "Command plugin:app|version not allowed by ACL");
    schemes->register_scheme("reports");
    EXPECT_EQ(outcome(*list.decide(request, *schemes)), "allowed");
}

// A page that changes its address with every step (pushState) refills the cache
// instead of growing it.
TEST(AclDecisionCache, HoldsAtMostItsCapacity)
{
    DecisionCache cache;
    const auto decision = std::make_shared<const Authorization>(Refused {"no"});
    const std::size_t addresses = DecisionCache::capacity + 10;
    auto key_of = [](const std::string& page) { return DecisionKey {"plugin:app|version", "main", "main", page}; };
    for (std::size_t i = 0; i < addresses; ++i)
        cache.remember(key_of("https://crm.lumeqra.co/step/" + std::to_string(i)), 1, decision);
    EXPECT_EQ(cache.size(), DecisionCache::capacity);
    for (std::size_t i = 0; i < addresses; ++i) {
        const bool kept = i >= addresses - DecisionCache::capacity;
        EXPECT_EQ(cache.find(key_of("https://crm.lumeqra.co/step/" + std::to_string(i)), 1) != nullptr, kept) << i;
    }
    // Under another registry stamp nothing remembered holds, and what is remembered
    // next replaces it all.
    EXPECT_EQ(cache.find(key_of("https://crm.lumeqra.co/step/" + std::to_string(addresses - 1)), 2), nullptr);
    cache.remember(key_of("https://crm.lumeqra.co/"), 2, decision);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
