/*
 * Uploads a KPAR archive to an index. The command settles which archive to send, checks that it
 * exists and validates, and only then contacts the index to find its upload API root. Credentials
 * are gathered last and handed to the upload with the validated archive; the first failing step
 * ends the command with its error.
 */
#include "cli/commands/publish_command.hpp"

#include "cli/commands/build_output_path.hpp"
#include "cli/commands/cli_error.hpp"
#include "cli/commands/command_error.hpp"
#include "cli/commands/endpoint_discovery.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/commands/publish_error_hint.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/operations/publish/publish_to_index.hpp"
#include "core/operations/publish/validate_kpar_for_publish.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

// The archive to publish: the given path, else the default build output of the current project.
std::expected<std::string, platform::ErrorPtr> archive_path(const command_args::Publish& args, const operations::RunContext& context) {
    // An explicit path wins even inside a project, and is returned unchecked; cli_publish_command
    // tests that it is a file.
    if (args.path) return args.path->string();
    if (context.project) {
        const std::string& root = context.project->project_path;
        std::optional<std::string> workspace_root;
        // workspace_root stays empty for a project outside a workspace.
        if (context.workspace) workspace_root = context.workspace->root;
        auto path = default_build_output_path(root, workspace_root, root);
        if (!path) return command_failure_from(path.error());
        return *path;
    }
    // Reached only without a current project, so a project inside a workspace still publishes its
    // own default output.
    if (context.workspace)
        return command_failure("`bundra publish` without [PATH] is not supported from a workspace; run the command "
                               "from a project directory or pass an explicit .kpar path");
    return command_failure_from(CliError(CliError::MissingProjectCurrentDir{}));
}

operations::TrustedPublishingMode publishing_mode(TrustedPublishingMode mode) {
    switch (mode) {
    case TrustedPublishingMode::Always: return operations::TrustedPublishingMode::Always;
    case TrustedPublishingMode::Never: return operations::TrustedPublishingMode::Never;
    // Auto leaves the switch for the final return, which also gives a value outside the
    // enumerators a defined result.
    case TrustedPublishingMode::Auto: break;
    }
    return operations::TrustedPublishingMode::Auto;
}

// The API root the index advertises for uploads.
std::expected<platform::url::Url, platform::ErrorPtr> publish_api_root(const std::string& index_url,
                                                                       const operations::RunResources& resources) {
    auto location = index::parse_index_location(index_url);
    if (!location) return command_failure_from(location.error());
    auto endpoints = discover_index_endpoints_blocking(resources, *location);
    if (!endpoints) return command_failure_from(endpoints.error());
    // Discovery can succeed without an API root, so its absence is reported apart from a discovery
    // error.
    if (!endpoints->api_root)
        return command_failure(fmt::format(
            "index `{}` does not advertise a publish endpoint,\nso publishing to it is not supported; ask the index "
            "administrator\nwhether publishing is available (an index accepts uploads only\nif its "
            "bundra-index-config.json sets `api_root`)",
            index_url));
    return *endpoints->api_root;
}

} // namespace

CliResult cli_publish_command(const command_args::Publish& args, operations::RunContext context, const operations::RunResources& resources) {
    auto path = archive_path(args, context);
    if (!path) return std::unexpected(path.error());
    // Three outcomes: the check itself failed, the path is no file (missing or a directory), or it
    // is one.
    auto is_file = platform::fs::fs_is_file(*path);
    if (!is_file) return command_failure_from(is_file.error());
    if (!*is_file) return command_failure(fmt::format("KPAR file not found at `{}`, run `bundra build` first", *path));
    auto kpar = bundra::operations::validate_kpar_for_publish(*path);
    if (!kpar) return command_failure_from(kpar.error());

    const std::string& index_url = args.index.text;
    auto api_root = publish_api_root(index_url, resources);
    if (!api_root) return std::unexpected(api_root.error());
    auto env = auth::build_glob_credentials(resources.auth->url_credentials());
    if (!env) return command_failure_from(env.error());
    // sources points into env, so env must stay alive until publish_to_api_root returns.
    const bundra::operations::PublishCredentialSources sources{
        publishing_mode(args.trusted_publishing), operations::read_ci_oidc_environment(), &*env, resources.auth->store()};
    auto uploaded = bundra::operations::publish_to_api_root(*kpar, index_url, *api_root, sources, resources.http);
    // The error is moved out to be rewrapped with hints, so uploaded.error() must not be read
    // after this.
    if (!uploaded) return std::unexpected(publish_error_with_hint(std::move(uploaded.error()), index_url));
    // created chooses the word: true logs a new project, false a new release.
    platform::log::info(log_targets::publish, "{} new {} successfully", header_verb("Published"),
                        uploaded->created ? "project" : "release");
    return {};
}

} // namespace bundra::cli
