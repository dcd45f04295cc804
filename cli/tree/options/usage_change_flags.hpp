#pragma once

#include "cli/parser/command.hpp"

namespace bundra::cli {

enum class UsageChange { Add, Remove };

// `--no-lock`, `--no-sync` and `--no-prune` of the commands that add or remove a usage; the
// `--no-lock` help differs between the two.
Command& define_usage_change_flags(Command& command, UsageChange change);

// The help of `--no-prune`, shared with `sync`.
inline constexpr const char* no_prune_help = "Don't remove projects that are no longer needed from `.bundra`";

} // namespace bundra::cli
