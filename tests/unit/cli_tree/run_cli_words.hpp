#pragma once

#include <string>
#include <vector>

namespace bundra::cli::testing {

// What a run of the parser and the readers shows: the record dump with exit code 0, or the
// rendered refusal or display with its exit code.
struct Outcome {
    int exit_code;
    bool to_stderr;
    std::string text;
};

Outcome run(const std::vector<std::string>& words);

} // namespace bundra::cli::testing
