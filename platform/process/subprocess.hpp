#pragma once

#include "platform/error/io_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::process {

struct ProcessOutput {
    int exit_code = -1; // -1 when ended by a signal
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::optional<std::string> working_dir;
    // Added to (or replacing) the inherited environment.
    std::vector<std::pair<std::string, std::string>> env;
};

// Runs a program with an argument vector (never through a shell), its standard input empty,
// and collects both output streams. Fails only when the program cannot be started, or when
// Ctrl-C interrupts the wait (`ErrorKind::Interrupted`): the program and the processes it
// started are then killed, and the program reaped.
std::expected<ProcessOutput, IoError> run_process(const std::vector<std::string>& argv,
                                                  const ProcessOptions& options = {});

} // namespace platform::process
