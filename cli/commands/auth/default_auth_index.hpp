#pragma once

#include "core/config/config.hpp"

#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::cli {

// The index URLs that claim to be the default, in order, repeats dropped: the comma-separated
// pieces of `default_index_variable` when it is set (it replaces the configuration), else the
// configuration's index entries marked `default`.
std::vector<std::string> default_index_candidates(const config::Config& config,
                                                  const std::optional<std::string>& default_index_variable);

// The index the `auth` commands work on when none is named: the one candidate, the built-in
// default index when there is none, an error when there are several.
std::expected<std::string, platform::MessageError> default_auth_index_url(const config::Config& config);

// The index an `auth` command names, else the default one.
std::expected<std::string, platform::MessageError> auth_index_or_default(const std::optional<std::string>& index_url,
                                                                        const config::Config& config);

} // namespace bundra::cli
