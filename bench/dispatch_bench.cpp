// The shell-side cost of one call, without a web view: parse the IPC request, check the
// invoke key, authorize, run "plugin:app|version" and build the IPC response.

#include "bridge/commands/app_commands.h"
#include "bridge/dispatch.h"
#include "bridge/ipc_request.h"
#include "bridge/ipc_response.h"
#include "config/app_context.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kole;

platform::SchemeRequest version_request(std::string origin)
{
    platform::SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/plugin%3Aapp%7Cversion";
    request.headers = {{"Content-Type", "application/json"}, {"Orvel-Callback", "1234567"},
                       {"Orvel-Error", "7654321"},           {"Orvel-Invoke-Key", "abcdefghij0123456789"},
                       {"Origin", std::move(origin)},        {"Accept", "*/*"}};
    request.body = {'{', '}'};
    return request;
}

void round_trip(benchmark::State& state, const std::string& origin)
{
    static const auto context = config::build_app_context(platform::WebEngine::webkit).value();
    auto app = std::make_shared<bridge::AppCommands>(context);
    bridge::DispatchContext dispatch;
    dispatch.invoke_key = "abcdefghij0123456789";
    dispatch.acl = context.acl;
    dispatch.schemes = std::make_shared<bridge::SchemeRegistry>();
    dispatch.find_plugin = [app](std::string_view name) -> std::shared_ptr<bridge::Plugin> {
        return name == "app" ? app : nullptr;
    };
    bridge::Dispatcher dispatcher(std::move(dispatch));
    const auto request = version_request(origin);
    for (auto _ : state) {
        auto parsed = bridge::parse_ipc_post(request);
        auto& call = std::get<bridge::InvokeRequest>(parsed);
        call.webview_label = "main";
        call.window_label = "main";
        platform::SchemeResponse answer;
        dispatcher.dispatch(std::move(call), [&answer](bridge::InvokeResponse response) {
            answer = bridge::ipc_response(response);
        });
        benchmark::DoNotOptimize(answer);
    }
}

void BM_ParseAuthorizeDispatchGranted(benchmark::State& state)
{
    round_trip(state, "https://crm.lumeqra.co");
}
BENCHMARK(BM_ParseAuthorizeDispatchGranted);

void BM_ParseAuthorizeDispatchRefused(benchmark::State& state)
{
    round_trip(state, "https://elsewhere.example");
}
BENCHMARK(BM_ParseAuthorizeDispatchRefused);

}  // namespace
