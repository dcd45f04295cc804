#pragma once

#include "bundra/commands/command_error.hpp"
#include "core/config/config.hpp"
#include "platform/http/client.hpp"

#include <optional>
#include <string>

namespace bundra::cli {

// `auth whoami`: one GET of the index API's `v1/whoami` with the credential any request would
// send (environment credentials first, then stored logins), no redirect followed; prints the
// identity. Stores and changes nothing.
CommandResult auth_whoami_command(const std::optional<std::string>& index_url, const config::Config& config,
                                  const platform::http::Client& client);

} // namespace bundra::cli
