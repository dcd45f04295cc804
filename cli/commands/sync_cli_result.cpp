/*
 * Turns a sync report into a command result, moving whichever error alternative it holds into a
 * common error pointer.
 */
#include "cli/commands/sync_cli_result.hpp"

#include <utility>
#include <variant>

namespace bundra::cli {

CliResult sync_cli_result(operations::SyncRunReport report) {
    if (report.result) return {};
    return std::unexpected(
        std::visit([](auto& error) { return platform::error_ptr(std::move(error)); }, report.result.error()));
}

} // namespace bundra::cli
