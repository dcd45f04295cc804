#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "core/operations/sync/sync_options.hpp"

#include <expected>

namespace bundra::cli {

// Adds the sync's options (`--no-prune`) to `sync` and to the commands that sync after they
// changed a usage; the sync defines the record they are read into.
Command& define_sync_options(Command& command);

std::expected<operations::SyncOptions, ParseError> parse_sync_options(Matches& matches);

} // namespace bundra::cli
