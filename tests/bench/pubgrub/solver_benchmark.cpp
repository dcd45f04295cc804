// Solving time of a synthetic registry: N packages with ten versions each, each version needing
// three packages a little further on. Requirements are lower bounds, and 30% of them also cap
// the dependency, so taking the highest version first keeps running into conflicts (some
// versions can never be satisfied at all) and the solver backtracks thousands of times.
// Run by hand: build/tests/bench/pubgrub/pubgrub_benchmark

#include "platform/pubgrub/solver.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"
#include "tests/unit/platform_pubgrub/test_provider.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace platform::pubgrub::testing {
namespace {

using PackageNumber = std::uint32_t;
using Registry = TestProvider<Ranges, PackageNumber>;

// Decides packages in dependency order (dependencies have higher numbers), so a conflict is
// found right after the decisions that caused it.
struct Provider : Registry {
    using Priority = std::int64_t;
    Priority prioritize(const PackageNumber& package, const Ranges&) const { return -static_cast<Priority>(package); }
};

constexpr std::uint64_t kVersions = 10;
constexpr std::uint32_t kDependenciesPerVersion = 3;
constexpr std::uint32_t kDependencyWindow = 20; // dependencies point at most this far ahead
constexpr std::uint64_t kCappedPercent = 30;
constexpr PackageNumber kRoot = 0; // packages are 1..N

Ranges around(std::uint64_t low, std::uint64_t high) { return Ranges::from_to(ver(low), ver(high + 1)); }

Provider synthetic_registry(std::uint32_t packages, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](std::uint64_t low, std::uint64_t high) {
        return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
    };
    Provider provider;
    DependencyList<PackageNumber, Ranges> everything;
    for (PackageNumber package = 1; package <= packages; ++package)
        everything.emplace_back(package, Ranges::full());
    provider.add(kRoot, ver(1), everything);
    for (PackageNumber package = 1; package <= packages; ++package) {
        const PackageNumber last = std::min(packages, package + kDependencyWindow);
        for (std::uint64_t version = 1; version <= kVersions; ++version) {
            DependencyList<PackageNumber, Ranges> dependencies;
            for (std::uint32_t count = 0; count < kDependenciesPerVersion && package < last; ++count) {
                const auto dependency = static_cast<PackageNumber>(pick(package + 1, last));
                // Newer versions want newer dependencies; some also cap them, which is where
                // conflicts come from. Version 1 never caps, so all-ones is always a solution.
                const std::uint64_t low = pick(1, version);
                const bool capped = version > 1 && pick(1, 100) <= kCappedPercent;
                const std::uint64_t high = capped ? std::min(kVersions, low + pick(0, 3)) : kVersions;
                dependencies.emplace_back(dependency, around(low, high));
            }
            provider.add(package, ver(version), std::move(dependencies));
        }
    }
    return provider;
}

void BM_SolveSyntheticRegistry(benchmark::State& state) {
    const Provider registry = synthetic_registry(static_cast<std::uint32_t>(state.range(0)), 42);
    std::size_t choices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto provider = std::make_unique<Provider>(registry);
        state.ResumeTiming();
        const bool solved = solve(*provider, kRoot, ver(1)).has_value();
        state.PauseTiming();
        choices = provider->chosen_packages.size();
        provider.reset(); // the registry copy is not part of solving
        state.ResumeTiming();
        if (!solved) {
            state.SkipWithError("the synthetic registry has a solution");
            return;
        }
    }
    // More version choices than packages means conflicts sent the solver back.
    state.counters["packages"] = static_cast<double>(state.range(0));
    state.counters["choices"] = static_cast<double>(choices);
}

BENCHMARK(BM_SolveSyntheticRegistry)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace platform::pubgrub::testing

BENCHMARK_MAIN();
