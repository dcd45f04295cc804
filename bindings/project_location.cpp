#include "bindings/project_location.hpp"

#include "bindings/error_text.hpp"
#include "bindings/registered_errors.hpp"
#include "core/config/discovery.hpp"
#include "core/env/obsolete_env_dir.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "pyapi/guard.hpp"

#include <fmt/format.h>

namespace bundra::py {

std::string environment_dir(const LocatedProject& located) {
    const std::string& base = located.workspace ? located.workspace->root : located.project_root;
    return platform::fs::join(base, ".bundra");
}

pyapi::PyResult<LocatedProject> locate_project_and_env(const std::string& path) {
    const auto fail = [](const std::string& message) { return std::unexpected(raise_project_error_with_lock(message)); };
    auto canonical = platform::fs::fs_canonicalize(path);
    if (!canonical) return fail(platform::format_error_chain(canonical.error()));
    auto project = config::discover_project(*canonical);
    if (!project) return fail(platform::format_error_chain(project.error()));
    auto workspace = config::discover_workspace(*canonical);
    if (!workspace) return fail(platform::format_error_chain(workspace.error()));
    if (!*project) {
        return fail(fmt::format("`{}` is not inside a project - neither it nor any of its parent directories contain "
                                "a SysML v2 or KerML project",
                                *canonical));
    }
    LocatedProject located{std::move(*canonical), std::move(*workspace), std::move(**project), std::nullopt};
    const std::string env_dir = environment_dir(located);
    env::warn_obsolete_env_dir(env_dir);
    auto manifest_exists = platform::fs::fs_is_file(env::env_toml_path(env_dir));
    if (!manifest_exists) return fail(one_line_chain(manifest_exists.error()));
    if (!*manifest_exists) return located;
    auto env_root = env::env_root_path(env_dir);
    if (!env_root) return fail(one_line_chain(env_root.error()));
    std::string manifest_path = env::env_toml_path(*env_root);
    auto text = platform::fs::fs_read_to_string(manifest_path);
    if (!text) return fail(one_line_chain(text.error()));
    auto manifest = env::parse_env_toml_with_path(std::move(manifest_path), std::move(*text));
    if (!manifest) return fail(one_line_chain(manifest.error()));
    located.env = env::LocalDirectoryEnvironment{std::move(*env_root), std::move(*manifest)};
    return located;
}

} // namespace bundra::py
