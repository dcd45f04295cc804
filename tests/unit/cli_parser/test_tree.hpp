#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"

#include <string>
#include <vector>

namespace bundra::cli::testing {

enum class Compression { Stored, Deflated };
enum class Publishing { Auto, Always, Never };
enum class MetamodelKind { SysML, KerML };

// A small tree shaped like the real command line: global options, required and exclusive
// groups, environment defaults, value choices, refused options, nested trees.
Command test_tree();

// "name{id=value ...}" per level, down the chosen subcommands; false flags, zero counts and
// unset ids are left out, environment and default values are marked.
std::string dump(const Matches& matches);

struct Outcome {
    int exit_code;
    bool to_stderr;
    std::string text;
};

// Parses `words`; on success the dump, else the rendered error or display.
Outcome run(const std::vector<std::string>& words);

} // namespace bundra::cli::testing
