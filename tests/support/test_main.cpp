// The main() of every C++ test binary: GoogleTest's, except that a run whose only shortfall is
// tests skipped for want of the release files ends with the CTest skip code, so the summary
// counts the entry as skipped rather than passed.

#include "tests/support/release_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed != 0) return failed;
    const int skipped = test_support::release_files_skips();
    if (skipped == 0) return 0;
    std::printf("skipped %d test(s): %s\n", skipped, test_support::release_files_skip_reason().c_str());
    return test_support::kReleaseFilesSkipExitCode;
}
