// The project checksum over 100 MB of sources against `sha256sum` over the same files: run
// build/tests/bench/checksum/checksum_bench and compare the bytes per second (wall time) of the two.
#include "core/model/project_checksum.hpp"
#include "core/project/project_record_writers.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <vector>

// Handed to the child process, which thus runs with this process's environment.
extern char** environ;

namespace {

using namespace bundra::model;

constexpr std::size_t kFileCount = 100;
// With 100 files of 1,048,576 bytes, one iteration hashes 104,857,600 bytes.
constexpr std::size_t kFileSize = 1024 * 1024;

// A project whose checksum entries all name another algorithm, so every file is hashed.
struct Fixture {
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    std::vector<std::string> files;

    Fixture() {
        if (!platform::fs::fs_create_dir(dir.path() + "/src")) throw std::runtime_error("cannot create src");
        std::string content(kFileSize, '\0');
        InterchangeProjectMetadataRaw metadata{.created = "2025-03-13T00:00:00Z"};
        auto& checksums = metadata.checksum.emplace();
        for (std::size_t i = 0; i < kFileCount; ++i) {
            // j * 13 modulo 26 is only ever 0 or 13, so each file alternates between two letters:
            // 'a' and 'n' for file 0, 'h' and 'u' for file 1. Files 26 apart have the same
            // content.
            for (std::size_t j = 0; j < content.size(); ++j)
                content[j] = static_cast<char>('a' + (i * 7 + j * 13) % 26);
            const std::string name = fmt::format("src/part{:03}.sysml", i);
            files.push_back(dir.path() + "/" + name);
            if (!platform::fs::fs_write(files.back(), content)) throw std::runtime_error("cannot write source");
            // The checksum key is the path relative to the project, while `files` holds the full
            // path that sha256sum is given.
            checksums.insert_or_assign(name, {"0", "MD5"});
        }
        if (!bundra::project::write_project_info_file(dir.path(), {.name = "bench", .version = "1.0.0"}, true) ||
            !bundra::project::write_project_meta_file(dir.path(), metadata, true))
            throw std::runtime_error("cannot write project files");
    }
};

const Fixture& fixture() {
    // Built by whichever benchmark asks first and shared by both. They ask before their timing
    // loops, so writing the files is not measured.
    static const Fixture instance;
    return instance;
}

void BM_LocalSrcChecksum(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto digest = local_src_checksum_hex({.project_path = f.dir.path()});
        // A failed call and a result without a digest both count as errors.
        if (!digest || !*digest) state.SkipWithError("checksum failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileCount * kFileSize));
}

void BM_Sha256sum(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<std::string> args{"sha256sum", "--"};
    args.insert(args.end(), f.files.begin(), f.files.end());
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must stay unchanged while argv is in use.
    // The null added below ends the array, as posix_spawnp requires.
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is standard output: the child's digests are discarded instead of mixing with
    // the benchmark report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The wait is part of the iteration, so the time covers starting the process as well as
        // hashing. A status of 0 means a normal exit with code 0.
        if (posix_spawnp(&pid, "sha256sum", &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || status != 0)
            state.SkipWithError("sha256sum failed");
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileCount * kFileSize));
}

BENCHMARK(BM_LocalSrcChecksum)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Real time matters here because the hashing happens in a child process, whose CPU time is not
// counted as this thread's.
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
