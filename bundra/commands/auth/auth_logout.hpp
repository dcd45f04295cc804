#pragma once

#include "bundra/commands/command_error.hpp"
#include "core/config/config.hpp"

#include <optional>
#include <string>

namespace bundra::cli {

// `auth logout`: removes the stored login of one index (the default index when none is named).
// An index without a stored login only warns.
CommandResult auth_logout_command(const std::optional<std::string>& index_url, const config::Config& config);

} // namespace bundra::cli
