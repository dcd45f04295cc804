/*
 * Checks what a crashing process writes to standard error and how an exception becomes the panic
 * record behind that output. Cases that install the hook or report a panic run their body in a
 * child process and then inspect its exit code, signal and error text, so neither the installed
 * hook nor an abort touches the test runner. The other cases compare plain return values in the
 * test process itself.
 */
#include "child_process.hpp"
#include "cli/run/crash_hook.hpp"
#include "platform/error/internal_error.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace bundra::cli {
namespace {

constexpr std::string_view crash_text =
    "\n\nBundra crashed. This is likely a bug. We would appreciate a bug report at either\n"
    "https://source.bundra.example/bundra/issues\n"
    "or https://forum.bundra.example/\n"
    "or support@bundra.example\n"
    "\n"
    "Below are details of the crash. It would be helpful to include them in the bug report.\n";

// Counts non-overlapping hits, since the search resumes after the end of the last one. `part` must
// not be empty: the position would then never advance and the loop would not end.
std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(CrashText, IsExactWithTheDefaultAddresses) { EXPECT_EQ(cli_crash_text(), crash_text); }

TEST(CrashHook, ReportsTheCrashTextThenThePanicOnceAfterRepeatedInstalls) {
    const auto outcome = testing::run_in_child([] {
        install_crash_panic_hook();
        install_crash_panic_hook();
        install_crash_panic_hook();
        try {
            throw platform::InternalError("BUG: file URL from path is invalid IRI");
        } catch (...) {
            // std::current_exception() is non-null only while the exception is being handled, so
            // the record has to be built inside the handler.
            auto info = panic_info_of(std::current_exception());
            info.location = "bundra/commands/file_iri.cpp:31";
            report_panic(info);
        }
    });
    // Reporting a panic returns to its caller: the child runs to its end and exits with 0 instead
    // of aborting.
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.stderr_text, std::string(crash_text) + "panicked at bundra/commands/file_iri.cpp:31:\n"
                                                             "BUG: file URL from path is invalid IRI\n");
}

TEST(CrashHook, WithoutInstallingOnlyThePanicIsReported) {
    // Without a location the heading is just `panicked:`, with no `at` part.
    const auto outcome = testing::run_in_child([] { report_panic({"boom", std::nullopt}); });
    EXPECT_EQ(outcome.stderr_text, "panicked:\nboom\n");
}

TEST(CrashHook, ServesExceptionsEscapingAnUnrelatedThread) {
    const auto outcome = testing::run_in_child([] {
        install_crash_panic_hook();
        install_crash_panic_hook();
        // An exception that leaves a thread's function calls std::terminate, so join() never
        // returns and the child dies by SIGABRT.
        std::thread([] { throw platform::InternalError("escaped"); }).join();
    });
    EXPECT_EQ(outcome.signal, SIGABRT);
    EXPECT_TRUE(outcome.stderr_text.starts_with(crash_text)) << outcome.stderr_text;
    EXPECT_EQ(occurrences(outcome.stderr_text, "Bundra crashed."), 1U) << outcome.stderr_text;
    // The handler that was in force before (the runtime's own) still reports the exception.
    EXPECT_NE(outcome.stderr_text.find("escaped"), std::string::npos) << outcome.stderr_text;
}

TEST(PanicInfo, TakesTheMessageOfTheExceptionInFlight) {
    EXPECT_EQ(panic_info_of(std::make_exception_ptr(platform::InternalError("bad"))).message, "bad");
    // An int has no message to take, so a fixed text stands in for it.
    EXPECT_EQ(panic_info_of(std::make_exception_ptr(42)).message, "panic with a payload that is not text");
    EXPECT_EQ(panic_info_of(nullptr).message, "panic without an exception");
}

} // namespace
} // namespace bundra::cli
