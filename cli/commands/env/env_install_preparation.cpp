/*
 * Prepares an install: settles the base for relative paths, makes sure the context holds an
 * environment and turns away standard library IRIs that were not explicitly allowed.
 * ensure_install_env changes the context it is given, so the installs call it before any step that
 * dereferences the environment.
 */
#include "cli/commands/env/env_install_preparation.hpp"

#include "cli/commands/env_create.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/stdlib_iris.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

namespace bundra::cli {

std::string install_sync_base(const operations::RunContext& context) {
    return context.project ? context.project->project_path : context.current_dir;
}

CliResult ensure_install_env(operations::RunContext& context) {
    if (context.env) return {};
    // The workspace comes first here but plays no part in the sync base: with workspace `/w` and
    // project `/w/app`, the environment is `/w/.bundra` while the base is `/w/app`.
    const std::string& base = context.workspace ? context.workspace->root
                              : context.project ? context.project->project_path
                                                : context.current_dir;
    auto created = cli_env_create(platform::fs::join(base, ".bundra"));
    if (!created) return std::unexpected(std::move(created.error()));
    context.env = std::move(*created);
    return {};
}

bool refuse_stdlib_install(const std::string& iri, bool include_std) {
    // The flag settles the question without a lookup.
    if (include_std || !stdlib_iri_set().contains(iri)) return false;
    platform::log::warn(log_targets::env,
                        "it's not recommended to install SysML v2/KerML standard\n"
                        "                 library package `{}`,\n"
                        "         as installing it may break other tooling, since standard library\n"
                        "         is usually provided by default, and the tool will therefore see two\n"
                        "         conflicting copies of the same library;\n"
                        "         to proceed anyway, pass `--include-std`",
                        iri);
    return true;
}

} // namespace bundra::cli
