#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::cli {

// What a crash reports: the message of the internal error (or uncaught exception) and, when
// known, where it was raised.
struct PanicInfo {
    std::string message;
    std::optional<std::string> location;
};

// The info of an exception in flight; anything that is not a standard exception is reported
// as a payload without text.
PanicInfo panic_info_of(std::exception_ptr error);

// The text written before a crash is reported: two empty lines, where to send a report (the
// contact addresses are build settings) and an invitation to include the details below.
std::string_view cli_crash_text();

// Installs the crash hook for the process: the hook in force is kept as the previous one and
// a crash then writes `cli_crash_text` before it. Installing again changes nothing, so the
// text is written once however many runs installed it. Also covers exceptions that escape a
// thread, through the terminate handler.
void install_crash_panic_hook();

// The installed hook: the crash text, as one write, then the usual report.
void crash_panic_hook(const PanicInfo& info);

// Reports a crash through the process-wide hook: the crash text when the hook is installed,
// then the usual report ("panicked at {location}:\n{message}\n"). The run's top-level catch
// calls it before handing the error on.
void report_panic(const PanicInfo& info);

} // namespace bundra::cli
