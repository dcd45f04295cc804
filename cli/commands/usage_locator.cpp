/*
 * Turns the locator of an add or remove into one IRI and passes it to the matching command body.
 * Both entry points share the same conversion and return its error before the body runs.
 */
#include "cli/commands/usage_locator.hpp"

#include "cli/commands/add_command.hpp"
#include "cli/commands/file_iri.hpp"
#include "cli/commands/remove_command.hpp"

namespace bundra::cli {
namespace {

std::expected<platform::iri::Iri, platform::ErrorPtr> usage_iri(const AddProjectLocatorArgs& locator) {
    std::optional<std::string> path;
    // An absent path stays an empty optional rather than becoming an empty string, so the
    // conversion can tell the two apart.
    if (locator.path) path = locator.path->string();
    auto iri = file_iri_from_path(locator.iri, std::move(path));
    if (!iri) return std::unexpected(platform::error_ptr(std::move(iri.error())));
    return std::move(*iri);
}

} // namespace

CliResult cli_add_at_locator(const command_args::Add& add, const config::Config& config, const GlobalOptions& globals,
                             const operations::RunContext& context, const operations::RunResources& resources) {
    auto iri = usage_iri(add.locator);
    if (!iri) return std::unexpected(std::move(iri.error()));
    return cli_add_command(std::move(*iri), add, config, globals, context, resources);
}

CliResult cli_remove_at_locator(const command_args::Remove& remove, const config::Config& config,
                                const GlobalOptions& globals, const operations::RunContext& context,
                                const operations::RunResources& resources) {
    auto iri = usage_iri(remove.locator);
    if (!iri) return std::unexpected(std::move(iri.error()));
    // This body takes the context ahead of the config, unlike the add call above.
    return cli_remove_command(std::move(*iri), remove, context, config, globals, resources);
}

} // namespace bundra::cli
