#include "cli/run/run_dispatch.hpp"

#include "cli/commands/add_command.hpp"
#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/cli_error.hpp"
#include "cli/commands/clone_command.hpp"
#include "cli/commands/init_command.hpp"
#include "cli/commands/lock_command.hpp"
#include "cli/commands/publish_command.hpp"
#include "cli/commands/remove_command.hpp"
#include "cli/commands/sources_commands.hpp"
#include "cli/run/file_iri.hpp"
#include "cli/run/source_paths.hpp"
#include "cli/run/stdout_print.hpp"
#include "core/config/print_root.hpp"
#include "core/operations/exclude_sources.hpp"
#include "core/operations/include_sources.hpp"
#include "platform/error/internal_error.hpp"

#include <sstream>

namespace bundra::cli {
namespace {

std::expected<platform::iri::Iri, platform::ErrorPtr> usage_iri(const AddProjectLocatorArgs& locator) {
    std::optional<std::string> path;
    if (locator.path) path = locator.path->string();
    auto iri = file_iri_from_path(locator.iri, std::move(path));
    if (!iri) return std::unexpected(platform::error_ptr(std::move(iri.error())));
    return std::move(*iri);
}

CliResult missing_project() { return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{}))); }

CliResult include_sources(const command_args::Include& include, const operations::RunContext& context) {
    if (!context.project) return missing_project();
    const auto paths = project_source_paths(include.paths, context, SourcePathCheck::ExistingFile);
    if (!paths) return std::unexpected(paths.error());
    if (auto included = bundra::operations::include_sources(*context.project, *paths, include.compute_checksum,
                                                              !include.no_index_symbols);
        !included)
        return std::unexpected(platform::error_ptr(std::move(included.error())));
    return {};
}

CliResult exclude_sources(const command_args::Exclude& exclude, const operations::RunContext& context) {
    if (!context.project) return missing_project();
    const auto paths = project_source_paths(exclude.paths, context, SourcePathCheck::AnyPath);
    if (!paths) return std::unexpected(paths.error());
    if (auto excluded = bundra::operations::exclude_sources(*context.project, *paths); !excluded)
        return std::unexpected(platform::error_ptr(std::move(excluded.error())));
    return {};
}

CliResult print_root(const operations::RunContext& context) {
    std::ostringstream out;
    if (auto printed = config::cli_print_root_command(context.current_dir, out); !printed) return printed;
    print_stdout(out.str());
    return {};
}

CliResult lock_project(const command_args::Lock& lock, const RunState& state) {
    if (!state.context.project)
        return cli_failure(
            "not inside a project - neither current nor any of the parent directories contain a SysML v2 "
            "or KerML project");
    auto locked = cli_lock_command(lock.resolution_options, state.config, state.context.project->project_path,
                                   state.context, state.resources);
    if (!locked) return std::unexpected(std::move(locked.error()));
    return {};
}

CliResult experimental(command_args::Experimental& command, RunState& state) {
    if (auto* add = std::get_if<ExperimentalAdd>(&command.command)) {
        if (add->locator.dir.has_value() == add->locator.kpar_path.has_value())
            throw platform::InternalError(
                "internal error: `experimental add` needs exactly one of `dir` and `kpar_path`");
        return cli_experimental_add_command(*add, state.config, state.context, state.resources);
    }
    return cli_remove_by_name_command(std::get<ExperimentalRemove>(command.command), state.context, state.config,
                                      state.resources);
}

// One branch per command; the context is handed to each body by value.
struct Dispatcher {
    RunState& state;

    CliResult operator()(command_args::Init& init) const { return cli_init_command(init, state.context); }
    CliResult operator()(command_args::New&) const { return cli_failure("use `init` instead of `new`"); }
    CliResult operator()(command_args::Add& add) const {
        auto iri = usage_iri(add.locator);
        if (!iri) return std::unexpected(std::move(iri.error()));
        return cli_add_command(std::move(*iri), add, state.config, state.globals, state.context, state.resources);
    }
    CliResult operator()(command_args::Remove& remove) const {
        auto iri = usage_iri(remove.locator);
        if (!iri) return std::unexpected(std::move(iri.error()));
        return cli_remove_command(std::move(*iri), remove, state.context, state.config, state.globals, state.resources);
    }
    CliResult operator()(command_args::Clone& clone) const {
        return cli_clone_command(clone, state.context, state.config, state.resources);
    }
    CliResult operator()(command_args::Include& include) const { return include_sources(include, state.context); }
    CliResult operator()(command_args::Exclude& exclude) const { return exclude_sources(exclude, state.context); }
    CliResult operator()(command_args::Build& build) const { return dispatch_build(build, state.context); }
    CliResult operator()(command_args::Publish& publish) const {
        return cli_publish_command(publish, state.context, state.resources);
    }
    CliResult operator()(command_args::Auth&) const {
        throw platform::InternalError(
            "internal error: entered unreachable code: `auth` is dispatched before the auth policy is built");
    }
    CliResult operator()(command_args::Lock& lock) const { return lock_project(lock, state); }
    CliResult operator()(command_args::Env& env) const { return dispatch_env(std::move(env), state); }
    CliResult operator()(command_args::Index& index) const {
        return dispatch_index(index.command, state.context.current_dir);
    }
    CliResult operator()(command_args::Sync& sync) const { return dispatch_sync(sync, state); }
    CliResult operator()(command_args::Info& info) const { return dispatch_info(std::move(info), state); }
    CliResult operator()(command_args::Sources& sources) const {
        return cli_project_sources_command(sources, state.context);
    }
    CliResult operator()(command_args::PrintRoot&) const { return print_root(state.context); }
    CliResult operator()(command_args::Experimental& command) const { return experimental(command, state); }
};

} // namespace

std::string project_root_or_current(const operations::RunContext& context) {
    return context.project ? context.project->project_path : context.current_dir;
}

CliResult dispatch_auth(const AuthCommand& command, const RunState& state) {
    return std::visit(
        [&]<class C>(const C& auth) -> CliResult {
            if constexpr (std::is_same_v<C, AuthStatus>)
                return auth_status_command(state.config);
            else if constexpr (std::is_same_v<C, AuthLogin>)
                return auth_login_command(auth, state.config, state.resources);
            else if constexpr (std::is_same_v<C, AuthWhoami>)
                return auth_whoami_command(auth, state.config, state.resources);
            else
                return auth_logout_command(auth, state.config);
        },
        command);
}

CliResult dispatch_command(Commands command, RunState& state) { return std::visit(Dispatcher{state}, command); }

} // namespace bundra::cli
