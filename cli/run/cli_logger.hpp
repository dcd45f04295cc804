#pragma once

#include "platform/log/level_filter.hpp"
#include "platform/log/logger.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::cli {

// The directives of the command line's logger: the solver library at Warn and `level` for every
// other target, then the directives of `filter_variable` (the text of BUNDRA_LOG, when set),
// which replace a built-in directive of the same target; a bare level replaces `level`.
platform::log::TargetFilter cli_log_filter(platform::log::LevelFilter level,
                                           std::optional<std::string_view> filter_variable);

// One record as the command line writes it: the level word in its style (none for Info), ": ",
// the message and a line break. Without colour, styles inside the message are dropped too.
std::string cli_log_format(const platform::log::Record& record, bool colour);

// Installs the command line's logger, filtered by `cli_log_filter` over BUNDRA_LOG, writing to
// standard error with the colour choice of BUNDRA_LOG_STYLE. Returns true when another logger
// was installed first (that one stays in force), false when this one is now installed; the
// facade's maximum level then becomes the most verbose level among the directives.
bool init_cli_logger(platform::log::LevelFilter level);

} // namespace bundra::cli
