// Lexing and symbol extraction over 1x and 10x a large input. The time per byte must stay flat:
// run build/tests/bench/symbols/symbols_bench and compare the two sizes of each benchmark.
#include "core/symbols/symbol_index.hpp"
#include "core/symbols/sysml_lexer.hpp"

#include "platform/fs/fs_ops.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace bundra::symbols;

// The SysML files of the published standard library, one after the other: still a valid source,
// since each file is a sequence of top-level statements.
const std::string& library_text() {
    static const std::string text = [] {
        std::vector<std::string> paths;
        const std::string root = std::string(QUARVE_SHARED_DIR) + "/data/sysml-release/sysml.library";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() == ".sysml") paths.push_back(entry.path().string());
        }
        std::ranges::sort(paths);
        std::string joined;
        for (const auto& path : paths)
            joined += platform::fs::fs_read_to_string(path).value() + "\n";
        return joined;
    }();
    return text;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// `scale` copies of the library, then symbol runs whose length grows with the scale: one that a
// terminator ends and one that runs to the end of the text, the cases where each one-character
// token of the run could otherwise rescan the rest of it.
std::string lexer_input(std::size_t scale) {
    return repeated(library_text(), scale) + repeated(".<=>", 25000 * scale) + " ;\n" + repeated(":>.=", 25000 * scale);
}

void BM_Lexer(benchmark::State& state) {
    const std::string text = lexer_input(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Lexer lexer(text);
        std::size_t results = 0;
        while (lexer.next_token())
            ++results;
        benchmark::DoNotOptimize(results);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Lexer)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_IndexSysmlSymbols(benchmark::State& state) {
    const std::string text = repeated(library_text(), static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto symbols = index_sysml_symbols(text);
        if (!symbols) state.SkipWithError(symbols.error().message().c_str());
        benchmark::DoNotOptimize(symbols);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IndexSysmlSymbols)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
