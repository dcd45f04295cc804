/*
 * Reports crashes on standard error, either through report_panic for errors caught by the run or
 * through the terminate handler for exceptions nobody caught. Until install_crash_panic_hook has
 * run, report_panic writes just the plain report; afterwards the crash text comes first.
 */
#include "cli/run/crash_hook.hpp"

#include "cli/output/stderr_write.hpp"

#include <atomic>
#include <fmt/format.h>
#include <mutex>
#include <stdexcept>

#ifndef BUNDRA_ISSUES_URL
#error "BUNDRA_ISSUES_URL is set by the build"
#endif

namespace bundra::cli {
namespace {

void default_panic_report(const PanicInfo& info) noexcept {
    try {
        write_stderr_all(info.location ? fmt::format("panicked at {}:\n{}\n", *info.location, info.message)
                                       : fmt::format("panicked:\n{}\n", info.message));
    } catch (...) {
        // Formatting can throw, for instance when memory is short, and an exception leaving a
        // noexcept function would terminate the process. The fallback is a fixed text.
        write_stderr_all("panicked\n");
    }
}

std::atomic<bool> g_installed{false};
std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void crash_terminate_handler() {
    write_stderr_all(cli_crash_text());
    if (g_previous_terminate != nullptr) g_previous_terminate();
    // Reached when there was no previous handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

} // namespace

PanicInfo panic_info_of(std::exception_ptr error) {
    // std::rethrow_exception requires a non-null pointer.
    if (!error) return {"panic without an exception", std::nullopt};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The message is copied into the result, so it outlives the exception.
        return {e.what(), std::nullopt};
    } catch (...) {
        return {"panic with a payload that is not text", std::nullopt};
    }
}

std::string_view cli_crash_text() {
    static const std::string text = fmt::format(
        "\n\nBundra crashed. This is likely a bug. We would appreciate a bug report at either\n{}\nor {}\nor {}\n\n"
        "Below are details of the crash. It would be helpful to include them in the bug report.\n",
        BUNDRA_ISSUES_URL, BUNDRA_FORUM_URL, BUNDRA_SUPPORT_EMAIL);
    return text;
}

void install_crash_panic_hook() {
    static std::once_flag once;
    // A second set_terminate would return crash_terminate_handler as the previous handler, which
    // would then call itself without end.
    std::call_once(once, [] {
        (void)cli_crash_text(); // built now, so a crash never formats
        g_previous_terminate = std::set_terminate(crash_terminate_handler);
        g_installed.store(true);
    });
}

void crash_panic_hook(const PanicInfo& info) {
    write_stderr_all(cli_crash_text());
    default_panic_report(info);
}

void report_panic(const PanicInfo& info) {
    if (g_installed.load())
        crash_panic_hook(info);
    else
        default_panic_report(info);
}

} // namespace bundra::cli
