/*
 * Adds a usage of an IRI to the current project, optionally with a project source given by the
 * command's options. A derived source is first recorded in a config file, where one applies, and
 * then appended to this run's copy of the config. That copy goes on to the step that adds the
 * usage and relocks, so a failure to record the source leaves the usage unadded.
 */
#include "cli/commands/add_command.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/config_source_record.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/project_source_derivation.hpp"
#include "cli/commands/usage_addition.hpp"
#include "platform/log/logger.hpp"

namespace bundra::cli {
CliResult cli_add_command(platform::iri::Iri iri, const command_args::Add& args, config::Config config,
                          const GlobalOptions& globals, operations::RunContext context, const operations::RunResources& resources) {
    if (!context.project) return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{})));
    const std::string project_dir = context.project->project_path;

    auto source = derive_project_source(args.source_options, args.resolution_options, config, project_dir, context,
                                        resources);
    if (!source) return std::unexpected(std::move(source.error()));
    // An empty optional means that the options gave no source; the usage is then added with the
    // config as it came in.
    if (*source) {
        if (const auto file = source_config_file(globals, project_dir)) {
            if (auto recorded = add_project_source_to_config(*file, iri.as_str(), **source,
                                                                source_config_file_reach(globals)); !recorded)
                return std::unexpected(platform::error_ptr(std::move(recorded.error())));
        } else {
            // Without a config file the source still serves this run, but nothing records it for
            // later ones.
            platform::log::warn(log_targets::add, "project source for `{}` not added to any config file", iri.as_str());
        }
        // The last entry of an identifier wins, so this run's lock takes the project from here.
        config.project.push_back(config::ConfigProject{{iri.as_str()}, {std::move(**source)}});
    }

    const model::InterchangeProjectUsageRaw usage{
        model::InterchangeProjectUsageRaw::Resource{iri.as_str(), args.version_constraint}};
    return add_usage_and_relock({usage, true, args.flags, args.resolution_options, config},
                                std::move(context), resources);
}

} // namespace bundra::cli
