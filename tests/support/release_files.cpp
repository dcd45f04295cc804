/*
 * Locates the release files below the shared test folder and counts the tests skipped without
 * them. The skip macro asks release_files_present() first and calls count_release_files_skip()
 * only when that is false; main() reads the total after the run.
 */
#include "tests/support/release_files.hpp"

#include "tests/support/test_paths.hpp"

#include <atomic>
#include <filesystem>

namespace test_support {

namespace {
std::atomic<int> skips{0};
}

std::string release_files_dir() { return (std::filesystem::path(quarve_test_shared_dir()) / "data/sysml-release").string(); }

bool release_files_present() {
    std::error_code ignored;
    // The error_code overload returns false for a missing folder instead of throwing.
    return std::filesystem::is_directory(std::filesystem::path(release_files_dir()) / "sysml.library", ignored);
}

std::string release_files_skip_reason() {
    return "needs the standard library's release files in `" + release_files_dir() +
           "`, which is missing; set QUARVE_SHARED_DIR to the folder that holds data/sysml-release";
}

std::string count_release_files_skip() {
    ++skips;
    return release_files_skip_reason();
}

int release_files_skips() { return skips.load(); }

} // namespace test_support
