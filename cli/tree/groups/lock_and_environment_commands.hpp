#pragma once

#include "cli/parser/command.hpp"

namespace bundra::cli {

// Credentials, locking, the local environment, a local index and syncing. `auth` and
// `index` require a nested command and show their help when given alone; `env` alone
// creates the environment.
Command auth_command();
Command lock_command();
Command env_command();
Command index_command();
Command sync_command();

} // namespace bundra::cli
