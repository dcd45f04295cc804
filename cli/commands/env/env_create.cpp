/*
 * Forwards to the core creation of a local environment, keeping its typed error.
 */
#include "cli/commands/env/env_create.hpp"

#include "core/env/local_env_create.hpp"

namespace bundra::cli {

std::expected<env::LocalDirectoryEnvironment, model::EnvCreateError> cli_env_create(std::string path) {
    return env::create_local_env(std::move(path));
}

} // namespace bundra::cli
