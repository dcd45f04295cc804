#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "core/operations/sync/sync_options.hpp"

#include <expected>

namespace bundra::cli {

enum class UsageChange { Add, Remove };

// What the commands that add or remove a usage are told about the lock and sync after it. What
// each switch implies for the others is the command body's business; they are read on their own.
struct UsageChangeFlags {
    bool no_lock = false;
    bool no_sync = false;
    operations::SyncOptions sync_options;
};

// `--no-lock`, `--no-sync` and the sync's options of the commands that add or remove a usage;
// the `--no-lock` help differs between the two.
Command& define_usage_change_flags(Command& command, UsageChange change);

std::expected<UsageChangeFlags, ParseError> parse_usage_change_flags(Matches& matches);

} // namespace bundra::cli
