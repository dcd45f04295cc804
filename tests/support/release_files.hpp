#pragma once

// The published standard library's release files (data/sysml-release, with data/stdlib-sha256.txt,
// under the shared folder) are kept outside the repository. Tests that read them call
// QUARVE_SKIP_WITHOUT_RELEASE_FILES() first (in the body or in the fixture's SetUp): without the
// folder they are skipped with a reason, and the binary ends with the CTest skip code when
// nothing failed (tests/support/test_main.cpp).

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// Exit code of a test binary whose tests all passed except those skipped for want of the release
// files; CTest counts the entry as skipped (SKIP_RETURN_CODE).
inline constexpr int kReleaseFilesSkipExitCode = 77;

// The folder that should hold the release files: `$QUARVE_SHARED_DIR/data/sysml-release`.
std::string release_files_dir();
bool release_files_present();
// "needs the standard library's release files in `…`, which is missing; set QUARVE_SHARED_DIR …"
std::string release_files_skip_reason();
// Counts one skipped test (so that main() can end with kReleaseFilesSkipExitCode) and gives the reason.
std::string count_release_files_skip();
int release_files_skips();

} // namespace test_support

#define QUARVE_SKIP_WITHOUT_RELEASE_FILES()                                                                 \
    if (::test_support::release_files_present()) {                                                         \
    } else                                                                                                 \
        GTEST_SKIP() << ::test_support::count_release_files_skip()
