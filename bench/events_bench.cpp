// The shell-side cost of an emit, without a web view: the registry lookup, the filter
// and the one delivery script per web view, for 1 and for 100 listeners of the event.

#include "bridge/events/event_bus.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kole::bridge::events;

void emit_to_listeners(benchmark::State& state)
{
    std::size_t evaluations = 0;
    std::size_t script_bytes = 0;
    EventBus bus([&](const kole::bridge::PageDocument&, std::string script) {
        ++evaluations;
        script_bytes += script.size();
    });
    const kole::bridge::PageDocument page {"main", "https://crm.lumeqra.co", 1};
    for (std::int64_t i = 0; i < state.range(0); ++i)
        bus.listen(page, "bench", {EventTarget::Kind::any, {}}, static_cast<std::uint32_t>(i));
    bus.listen(page, "other", {EventTarget::Kind::window, "main"}, 1);
    evaluations = 0;
    script_bytes = 0;
    const nlohmann::json payload {{"n", 1}, {"text", "a payload of ordinary size"}};
    for (auto _ : state)
        bus.emit("bench", payload, EventFilter::window("main"));
    state.counters["evaluations_per_emit"] = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
    state.counters["script_bytes"] = static_cast<double>(script_bytes) / static_cast<double>(evaluations);
}
BENCHMARK(emit_to_listeners)->Arg(1)->Arg(100);

}  // namespace
