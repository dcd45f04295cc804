/*
 * Creates `.bundra` environments and turns failures into the error a command reports. Both opening
 * functions hand back an environment the caller already has, and otherwise derive a path from the
 * first base present. They then differ in one point: open_or_create_env refuses whatever lies at
 * that path, while open_found_or_create_env can join an environment made in the meantime. Failures
 * of either kind pass through one helper, which adds a hint where it has one.
 */
#include "cli/commands/env_create.hpp"

#include "cli/commands/command_error.hpp"
#include "core/env/env_place_trouble.hpp"
#include "core/env/local_env_create.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

// The failure as the command reports it: its chain as it is, but over a link leading nowhere its
// message alone (whose `MkDir` error is its cause as well) and how out.
platform::ErrorPtr env_create_failure(model::EnvCreateError error, const std::string& path) {
    const auto hint = env::dangling_env_link_hint(path);
    // Without a hint the typed error is kept, so its causes stay available to the report.
    if (!hint) return platform::error_ptr(std::move(error));
    return platform::make_error<CommandError>(fmt::format("{}\n  hint: {}", error.message(), *hint));
}

} // namespace

std::expected<env::LocalDirectoryEnvironment, platform::ErrorPtr> cli_env_create(std::string path) {
    // The path is not moved, because a failure needs it again to look for the hint.
    auto created = env::create_local_env(path);
    if (!created) return std::unexpected(env_create_failure(std::move(created.error()), path));
    return std::move(*created);
}

std::string new_env_path(const std::optional<std::string>& first, const std::optional<std::string>& second,
                         const std::string& fallback) {
    // Only absence leads on to the next base; an empty string that is present is still used. With
    // `first` absent and `second` as `/p`, the result is `/p/.bundra`.
    const std::string& base = first ? *first : second ? *second : fallback;
    return platform::fs::join(base, ".bundra");
}

std::expected<env::LocalDirectoryEnvironment, platform::ErrorPtr>
open_or_create_env(std::optional<env::LocalDirectoryEnvironment> env, const std::optional<std::string>& first,
                   const std::optional<std::string>& second, const std::string& fallback) {
    if (env) return std::move(*env);
    return cli_env_create(new_env_path(first, second, fallback));
}

std::expected<env::LocalDirectoryEnvironment, platform::ErrorPtr>
open_found_or_create_env(std::optional<env::LocalDirectoryEnvironment> found, const std::optional<std::string>& first,
                         const std::optional<std::string>& second, const std::string& fallback) {
    if (found) return std::move(*found);
    const std::string path = new_env_path(first, second, fallback);
    auto created = env::create_or_join_local_env(path);
    if (!created) return std::unexpected(env_create_failure(std::move(created.error()), path));
    return std::move(*created);
}

} // namespace bundra::cli
