// How URL and IRI parsing scale with the input: each input grows tenfold per step, so linear
// parsing shows about tenfold times.
#include "core/model/iri_normalize.hpp"
#include "platform/iri/iri.hpp"
#include "platform/url/url.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

namespace {

// `https://host/` then segments that exercise escaping, dot segments and non-ASCII text, and a
// query of the same size.
std::string long_address(std::size_t bytes) {
    std::string text = "https://user@b\xC3\xBC"
                       "cher.example:8080/";
    const std::string segment = "seg%20ment/\xC3\xA9t\xC3\xA9/./a/../";
    while (text.size() < bytes / 2)
        text += segment;
    text += "?";
    while (text.size() < bytes)
        text += "k=v&x=%41\xC3\xBC";
    return text;
}

void BM_UrlParse(benchmark::State& state) {
    const std::string input = long_address(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::url::Url::parse(input));
    state.SetComplexityN(state.range(0));
}

void BM_UrlSerialise(benchmark::State& state) {
    const auto url = platform::url::Url::parse(long_address(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(url->href());
    state.SetComplexityN(state.range(0));
}

void BM_IriParse(benchmark::State& state) {
    const std::string input = long_address(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::iri::Iri::parse(input));
    state.SetComplexityN(state.range(0));
}

void BM_NormalizeIri(benchmark::State& state) {
    const auto iri = platform::iri::Iri::parse(long_address(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(bundra::model::normalize_iri(*iri));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_UrlParse)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Complexity(benchmark::oN);
BENCHMARK(BM_UrlSerialise)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Complexity(benchmark::oN);
BENCHMARK(BM_IriParse)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Complexity(benchmark::oN);
BENCHMARK(BM_NormalizeIri)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Complexity(benchmark::oN);

// glibc hands large freed blocks back to the kernel, so from about 128 KiB on every iteration
// would also pay page faults for fresh memory; keeping freed memory measures the parsers.
int main(int argc, char** argv) {
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
