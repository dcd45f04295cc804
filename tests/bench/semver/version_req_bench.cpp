// Version-requirement parsing must stay linear in the length of the text: compare the time per
// comparator at 1,000 and 10,000 comparators (and at long pre-release texts). Run with
// --benchmark_repetitions=20 --benchmark_report_aggregates_only=true and read the `_min` rows.
#include "platform/semver/version_req.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string comparator_list(std::int64_t count) {
    std::string text;
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += ">=1.2.3-rc.1+b7";
    }
    return text;
}

std::string long_prerelease(std::int64_t identifiers) {
    std::string text = "^1.2.3-";
    for (std::int64_t i = 0; i < identifiers; ++i)
        text += i > 0 ? ".alpha" : "alpha";
    return text;
}

void run(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto req = platform::semver::VersionReq::parse(text);
        benchmark::DoNotOptimize(req);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ParseComparatorList(benchmark::State& state) { run(state, comparator_list(state.range(0))); }
void BM_ParseLongPrerelease(benchmark::State& state) { run(state, long_prerelease(state.range(0))); }

// The minimum over repetitions is the figure to compare: other processes only ever add time.
double minimum(const std::vector<double>& samples) { return *std::ranges::min_element(samples); }

} // namespace

BENCHMARK(BM_ParseComparatorList)->Arg(1000)->Arg(10000)->ComputeStatistics("min", minimum);
BENCHMARK(BM_ParseLongPrerelease)->Arg(1000)->Arg(10000)->ComputeStatistics("min", minimum);

int main(int argc, char** argv) {
    // Keep glibc from returning freed memory to the system after every iteration: the small
    // inputs would otherwise pay for page faults that the parser does not cause.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
