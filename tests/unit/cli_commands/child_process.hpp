#pragma once

#include <functional>
#include <string>

namespace bundra::cli::testing {

// What a forked child wrote to standard error and how it ended.
struct ChildOutcome {
    std::string stderr_text;
    int exit_code = -1; // -1 when a signal ended it
    int signal = 0;
};

// Runs `body` in a forked child with standard error captured; the child exits with 0 after
// `body` returns. Process-wide state (the installed logger, the terminate handler) stays in the
// child, so each case starts from a fresh process state.
ChildOutcome run_in_child(const std::function<void()>& body);

} // namespace bundra::cli::testing
