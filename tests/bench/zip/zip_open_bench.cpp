// Opening an archive's central directory, as every install does before it copies: an archive of
// 1 000 small members (the speed check's shape), opened, then each member found by name. Run
// build/tests/bench/zip/zip_open_bench and read the time per open.
#include "platform/fs/temp_dir.hpp"
#include "platform/zip/zip_reader.hpp"
#include "platform/zip/zip_writer.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMembers = 1000;

// Writes the archive into a temporary directory once and keeps the member names for the lookups.
// Members initialise in declaration order, so dir has to stand before archive, which is built from
// its path.
struct Fixture {
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    std::string archive = dir.path() + "/lib.kpar";
    std::vector<std::string> names;

    Fixture() {
        auto writer = platform::zip::ZipWriter::create(archive);
        if (!writer) throw std::runtime_error("cannot create the archive");
        for (std::size_t i = 0; i < kMembers; ++i) {
            names.push_back(fmt::format("src/f{}.sysml", i));
            // For i = 7 the text is a 28-byte package line plus 280 slashes, 308 bytes in all.
            const std::string text = fmt::format("package P{} {{ part def D{}; }}\n", i, i) + std::string(280, '/');
            if (!writer->add_entry(names.back(), {}, text)) throw std::runtime_error("cannot add a member");
        }
        // A ZIP's central directory comes after its members, so the archive is ready to open only
        // once this has succeeded.
        if (!writer->finish()) throw std::runtime_error("cannot finish the archive");
    }
};

const Fixture& fixture() {
    // Built on the first call and shared by both benchmarks, which fetch it before their loops to
    // keep the setup out of the time.
    static const Fixture instance;
    return instance;
}

void BM_OpenCentralDirectory(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto reader = platform::zip::ZipReader::open(f.archive);
        if (!reader || reader->size() != kMembers) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(reader);
    }
}
BENCHMARK(BM_OpenCentralDirectory)->Unit(benchmark::kMicrosecond);

void BM_OpenAndFindEveryMember(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // Opened anew in each pass, so the lookup cost is this time less that of the benchmark
        // that only opens.
        auto reader = platform::zip::ZipReader::open(f.archive);
        if (!reader) state.SkipWithError("open failed");
        std::size_t found = 0;
        for (const std::string& name : f.names)
            found += reader->find(name).has_value();
        if (found != kMembers) state.SkipWithError("a member was not found");
    }
}
BENCHMARK(BM_OpenAndFindEveryMember)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
