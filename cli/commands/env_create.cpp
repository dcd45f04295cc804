#include "cli/commands/env_create.hpp"

#include "core/env/local_env_create.hpp"
#include "platform/fs/path.hpp"

namespace bundra::cli {

std::expected<env::LocalDirectoryEnvironment, model::EnvCreateError> cli_env_create(std::string path) {
    return env::create_local_env(std::move(path));
}

std::string new_env_path(const std::optional<std::string>& first, const std::optional<std::string>& second,
                         const std::string& fallback) {
    const std::string& base = first ? *first : second ? *second : fallback;
    return platform::fs::join(base, ".bundra");
}

std::expected<env::LocalDirectoryEnvironment, model::EnvCreateError>
open_or_create_env(std::optional<env::LocalDirectoryEnvironment> env, const std::optional<std::string>& first,
                   const std::optional<std::string>& second, const std::string& fallback) {
    if (env) return std::move(*env);
    return cli_env_create(new_env_path(first, second, fallback));
}

std::expected<env::LocalDirectoryEnvironment, model::EnvCreateError>
open_found_or_create_env(std::optional<env::LocalDirectoryEnvironment> found, const std::optional<std::string>& first,
                         const std::optional<std::string>& second, const std::string& fallback) {
    if (found) return std::move(*found);
    return env::create_or_join_local_env(new_env_path(first, second, fallback));
}

} // namespace bundra::cli
