/*
 * Times the reading and writing of one generated JSON text, in memory and through a file. The
 * readers either build a full value or only skip over it; the write benchmarks parse the text once
 * before timing starts, then serialise that value into a string or a counting sink. They all draw
 * on the same lazily built text, and the read rates count input bytes while the write rates count
 * output bytes.
 */
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace platform;

// About 4 MB shaped like the index files and source indexes: many small objects with short
// strings, integers, nested arrays and the odd escape.
const std::string& document() {
    static const std::string text = [] {
        std::string out = "{\"versions\": [\n";
        for (int i = 0; i < 12000; ++i) {
            if (i > 0) out += ",\n";
            out += "  {\"version\": \"1." + std::to_string(i) +
                   ".0\", \"kpar_size\": " + std::to_string(1000000 + i * 7919) +
                   ", \"kpar_digest\": \"sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\", "
                   "\"usage\": [{\"resource\": \"pkg:bundra/acme/lib-" +
                   std::to_string(i % 97) +
                   "\", \"versionConstraint\": \"^1.2\"}, {\"dir\": \"../x\\ty\", \"publisher\": \"Acme\", "
                   "\"name\": \"caf\\u00e9\"}], \"ratio\": 0." +
                   std::to_string(i) + "}";
        }
        out += "\n]}\n";
        return out;
    }();
    return text;
}

void BM_ParseFromMemory(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // The value dies at the end of each pass, so the time covers freeing it as well as
        // building it.
        auto value = json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseFromMemory)->Unit(benchmark::kMillisecond);

void BM_ParseFromFile(benchmark::State& state) {
    auto dir = fs::TempDir::create();
    const std::string path = dir->path() + "/doc.json";
    (void)fs::fs_write_atomic(path, document());
    for (auto _ : state) {
        // Opening sits inside the loop, so each pass pays for it along with reading and parsing.
        fs::File file = *fs::fs_open_file(path);
        json::FileSource source(file);
        auto value = json::parse(source);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_ParseFromFile)->Unit(benchmark::kMillisecond);

void BM_SkipWholeDocument(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // No value tree is kept here, so the gap to the parse from memory is roughly the cost of
        // building and freeing one.
        auto checked = json::decode(text, [](json::Decoder& d) { return d.skip(); });
        benchmark::DoNotOptimize(checked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipWholeDocument)->Unit(benchmark::kMillisecond);

void write_benchmark(benchmark::State& state, json::Writer::Style style) {
    const json::Value value = *json::parse(document());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh string per pass keeps its growth in the measured time.
        std::string out;
        json::Writer(out, style).value(value);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_WriteCompact(benchmark::State& state) { write_benchmark(state, json::Writer::Style::Compact); }
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

void BM_WritePretty(benchmark::State& state) { write_benchmark(state, json::Writer::Style::Pretty); }
BENCHMARK(BM_WritePretty)->Unit(benchmark::kMillisecond);

// Streaming through the writer's buffer into a sink that only counts, as a file write would.
class CountingSink final : public json::Sink {
public:
    std::expected<void, ErrorPtr> write(std::string_view bytes) override {
        count += bytes.size();
        return {};
    }
    // Runs on across passes, so it already is the total and is not multiplied by the iteration
    // count.
    std::size_t count = 0;
};

void BM_WritePrettyToSink(benchmark::State& state) {
    const json::Value value = *json::parse(document());
    CountingSink sink;
    for (auto _ : state) {
        json::Writer writer(sink, json::Writer::Style::Pretty);
        writer.value(value);
        // Pushes out what the writer still buffers, so the tail is both timed and counted.
        benchmark::DoNotOptimize(writer.flush());
    }
    state.SetBytesProcessed(static_cast<int64_t>(sink.count));
}
BENCHMARK(BM_WritePrettyToSink)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
