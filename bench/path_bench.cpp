// The cost of `resolve` and `join` for long lists of pieces, in both path forms. The
// commands refuse more than max_path_pieces; the rules behind them are measured past
// that too, where a quadratic rule would take minutes. Each piece is "dir" or, every
// eighth, a rooted "\x" or "/x" piece that starts the path afresh.

#include "bridge/commands/path_commands.h"
#include "bridge/commands/path_rules.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kole::bridge;

std::vector<std::string> pieces(std::size_t count, PathForm form)
{
    std::vector<std::string> list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(i % 8 == 7 ? (form == PathForm::windows ? "\\x" : "/x") : "dir");
    return list;
}

void resolve(benchmark::State& state, PathForm form)
{
    const auto list = pieces(static_cast<std::size_t>(state.range(0)), form);
    const std::string cwd = form == PathForm::windows ? "C:\\work" : "/work";
    for (auto _ : state)
        benchmark::DoNotOptimize(path_rules::resolve(form, cwd, list));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void join(benchmark::State& state, PathForm form)
{
    const auto list = pieces(static_cast<std::size_t>(state.range(0)), form);
    for (auto _ : state)
        benchmark::DoNotOptimize(path_rules::join(form, list));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PathResolvePosix(benchmark::State& state) { resolve(state, PathForm::posix); }
void BM_PathResolveWindows(benchmark::State& state) { resolve(state, PathForm::windows); }
void BM_PathJoinPosix(benchmark::State& state) { join(state, PathForm::posix); }
void BM_PathJoinWindows(benchmark::State& state) { join(state, PathForm::windows); }

#define KOLE_PATH_SIZES Arg(static_cast<long>(max_path_pieces))->Arg(80000)->Arg(250000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PathResolvePosix)->KOLE_PATH_SIZES;
BENCHMARK(BM_PathResolveWindows)->KOLE_PATH_SIZES;
BENCHMARK(BM_PathJoinPosix)->KOLE_PATH_SIZES;
BENCHMARK(BM_PathJoinWindows)->KOLE_PATH_SIZES;
#undef KOLE_PATH_SIZES

}  // namespace
