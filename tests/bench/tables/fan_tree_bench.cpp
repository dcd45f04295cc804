// Filling a fan of N children under one node must stay linear: a scan of the siblings per
// insertion would make the time per child grow with N. Compare the time per child at 20,000 and
// 80,000 children (the `Complexity` row should read O(N)).
#include "modeler/tables/fan_tree.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string child_id(std::int64_t i) { return "00000000-0000-0000-0000-" + std::to_string(100000000000 + i); }

void BM_FillWideFan(benchmark::State& state) {
    for (auto _ : state) {
        quarve::tables::FanTree tree("row");
        for (std::int64_t i = 0; i < state.range(0); ++i) tree.child(0, child_id(i));
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_FillWideFan)->Arg(20000)->Arg(80000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
