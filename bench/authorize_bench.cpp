// The cost of one access decision, the gate every page request passes. The list is
// the compiled-in one, but behind the development base URL, so that pages of the
// hosted application arrive as remote pages and go through the origin pattern.

#include "bridge/acl/access_control_list.h"
#include "config/naming.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <variant>

namespace {

using namespace kole::acl;
namespace naming = kole::naming;

kole::Url parse(std::string_view text)
{
    auto url = kole::Url::parse(text);
    if (!url) {
        std::cerr << "authorize_bench: cannot parse " << text << ": " << url.error().message() << '\n';
        std::exit(1);
    }
    return url.value();
}

const AccessControlList& remote_list()
{
    static const AccessControlList* list = [] {
        auto hosted = build_access_control_list(parse(naming::frontend_url), kole::platform::WebEngine::webkit);
        if (!hosted) {
            std::cerr << "authorize_bench: " << hosted.error().message() << '\n';
            std::exit(1);
        }
        return new AccessControlList(hosted->catalogue(), hosted->table(), parse(naming::development_url),
                                     kole::platform::WebEngine::webkit);
    }();
    return *list;
}

const kole::bridge::SchemeRegistry& schemes()
{
    static const kole::bridge::SchemeRegistry* registry = [] {
        auto* r = new kole::bridge::SchemeRegistry();
        r->register_scheme(naming::ipc_scheme);
        r->register_scheme(naming::asset_scheme);
        return r;
    }();
    return *registry;
}

void run(benchmark::State& state, std::string_view key, std::string_view page_text, bool expect_allowed)
{
    const AccessControlList& list = remote_list();
    const kole::Url page = parse(page_text);
    const CommandRequest request { key, page, "main", "main" };
    if (std::holds_alternative<Allowed>(list.authorize_command(request, schemes())) != expect_allowed) {
        state.SkipWithError("unexpected decision");
        return;
    }
    for (auto _ : state) {
        auto decision = list.authorize_command(request, schemes());
        benchmark::DoNotOptimize(decision);
    }
}

void BM_AuthorizeGrantedRemote(benchmark::State& state)
{
    run(state, "plugin:notification|notify", "https://crm.lumeqra.co/records/42?tab=notes#top", true);
}
BENCHMARK(BM_AuthorizeGrantedRemote);

void BM_AuthorizeRefusedRemote(benchmark::State& state)
{
    run(state, "plugin:window|set_title", "https://crm.lumeqra.co/records/42?tab=notes#top", false);
}
BENCHMARK(BM_AuthorizeRefusedRemote);

void BM_AuthorizeRefusedOtherHost(benchmark::State& state)
{
    run(state, "plugin:window|title", "https://elsewhere.example/page", false);
}
BENCHMARK(BM_AuthorizeRefusedOtherHost);

}  // namespace
