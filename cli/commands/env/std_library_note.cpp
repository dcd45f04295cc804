/*
 * Logs a note that the tooling is expected to provide the standard libraries.
 */
#include "cli/commands/env/std_library_note.hpp"

#include "cli/commands/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"

namespace bundra::cli {

void note_std_not_installed() {
    using platform::log::Level;
    // Returning early saves styling the word `note`, an argument that would be evaluated even if
    // the record were then dropped.
    if (!platform::log::passes(Level::Info, platform::log::max_level())) return;
    platform::log::info(log_targets::logger,
                        "{}: SysML v2/KerML standard library packages will not be installed during sync,\n"
                        "      since they should be provided by the tooling. If you want to install them,\n"
                        "      pass `--include-std` flag",
                        platform::log::Style::bold_green().apply("note"));
}

} // namespace bundra::cli
