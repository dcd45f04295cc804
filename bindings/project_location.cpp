/*
 * Works out where a lock or sync takes place, starting from one path. The path is made canonical,
 * project and workspace are searched from it, and the environment directory follows from those
 * two. The first step that fails ends the search with a Python exception.
 */
#include "bindings/project_location.hpp"

#include "bindings/error_text.hpp"
#include "bindings/registered_errors.hpp"
#include "core/config/discovery.hpp"
#include "core/env/obsolete_env_dir.hpp"
#include "core/env/project_env_open.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "pyapi/guard.hpp"

#include <fmt/format.h>

namespace bundra::py {

// With a workspace at /w, the project /w/a uses /w/.bundra; a project /p outside a workspace uses
// /p/.bundra.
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
    // The search itself succeeded here but found no project, which only this caller treats as an
    // error.
    if (!*project) {
        return fail(fmt::format("`{}` is not inside a project - neither it nor any of its parent directories contain "
                                "a SysML v2 or KerML project",
                                *canonical));
    }
    // `env` starts out empty because `environment_dir` needs the workspace and project root
    // already in place.
    LocatedProject located{std::move(*canonical), std::move(*workspace), std::move(**project), std::nullopt};
    const std::string env_dir = environment_dir(located);
    env::warn_obsolete_env_dir(env_dir);
    auto env = env::open_project_env(env_dir);
    if (!env) return fail(one_line_chain(env.error()));
    located.env = std::move(*env);
    return located;
}

} // namespace bundra::py
