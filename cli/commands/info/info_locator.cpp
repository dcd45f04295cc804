/*
 * Decides which project an `info` call is about and passes the call on to the body for it. The
 * lookup data is gathered first; then the locators are tried in the order IRI, bare location,
 * path, current project. Each route splits in two: without a field command the project is shown,
 * with one the command is converted to a FieldOperation along with its numbering switch.
 */
#include "cli/commands/info/info_locator.hpp"

#include "cli/commands/info/info_commands.hpp"
#include "cli/commands/info/info_local_command.hpp"
#include "cli/commands/info/info_numbered.hpp"
#include "cli/commands/project_root_or_current.hpp"
#include "cli/commands/stdlib_iris.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "platform/semver/version.hpp"
#include "platform/spdx/expression.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

// A field command's new version or licence, checked unless the user opted out.
CliResult check_set_value(const InfoCommand& command) {
    // get_if gives null for other commands, and `set` is empty when no new value was given, so
    // those pass untouched. The parsed version is dropped, as parsing serves just to accept or
    // reject: `1.2.0` passes, while `1.2` fails for want of a patch number.
    if (const auto* version = std::get_if<InfoVersion>(&command); version && version->set && !version->no_semver) {
        if (auto parsed = platform::semver::Version::parse(*version->set); !parsed)
            return cli_failure(
                fmt::format("failed to parse `{}` as a Semantic Version: {}", *version->set, parsed.error().message()));
    }
    if (const auto* license = std::get_if<InfoLicense>(&command); license && license->set && !license->no_spdx) {
        if (auto parsed = platform::spdx::Expression::parse(*license->set); !parsed)
            return cli_failure(fmt::format("failed to parse `{}` as an SPDX license expression:\n{}", *license->set,
                                           parsed.error().message()));
    }
    return {};
}

std::expected<InfoLookup, platform::ErrorPtr> info_lookup(const command_args::Info& info, const config::Config& config,
                                                          const operations::RunContext& context,
                                                          const operations::RunResources& resources) {
    // The first failure ends the lookup, so a bad index location is reported before a bad
    // override.
    auto indexes = operations::command_index_locations(info.resolution_options, config);
    if (!indexes) return std::unexpected(std::move(indexes.error()));
    std::unordered_set<std::string> provided;
    if (!info.resolution_options.include_std) provided = stdlib_iri_set();
    auto overrides = operations::build_config_overrides(config.project, project_root_or_current(context), resources);
    if (!overrides) return std::unexpected(std::move(overrides.error()));
    return InfoLookup{std::move(*indexes), std::move(provided), std::move(*overrides)};
}

CliResult info_by_iri(const platform::iri::Iri& iri, command_args::Info info, InfoLookup lookup,
                      const operations::RunContext& context, const operations::RunResources& resources) {
    if (!info.command) return cli_info_resolve(iri, std::move(lookup), context, resources);
    // Must be read before the next statement moves the command away.
    const bool numbered = info_command_numbered(*info.command);
    return cli_info_refuse_remote(iri, std::move(lookup), info_command_to_field_op(std::move(*info.command)), numbered,
                                  context, resources);
}

CliResult info_by_path(const std::string& path, command_args::Info info, const InfoLookup& lookup) {
    if (!info.command) return cli_info_show_path(path, lookup.provided);
    const bool numbered = info_command_numbered(*info.command);
    return cli_info_kpar(path, info_command_to_field_op(std::move(*info.command)), numbered);
}

CliResult info_current(command_args::Info info, const InfoLookup& lookup, const operations::RunContext& context) {
    // Checked ahead of the command, since both routes below dereference `context.project`.
    if (!context.project)
        return cli_failure("run outside of an active project, did you mean to use `--path` or `--iri`?");
    if (!info.command) return cli_info_show_current(*context.project, lookup.provided);
    // Runs before the operation is built, so a rejected value leaves the project's files unread
    // and unwritten.
    if (auto checked = check_set_value(*info.command); !checked) return checked;
    const bool numbered = info_command_numbered(*info.command);
    return cli_info_local(*context.project, info_command_to_field_op(std::move(*info.command)), numbered);
}

} // namespace

// Index locations and overrides come first, so that a broken index URL or `project` entry fails
// even `info` on the current project.
CliResult cli_info_at_locator(command_args::Info info, const config::Config& config,
                              const operations::RunContext& context, const operations::RunResources& resources) {
    auto lookup = info_lookup(info, config, context, resources);
    if (!lookup) return std::unexpected(std::move(lookup.error()));
    if (info.iri) {
        // Copied because `info` is moved in the same call: a reference to `info.iri` would then
        // refer to a moved-from value. The location and the path below are copied for the same
        // reason.
        const platform::iri::Iri iri = *info.iri;
        return info_by_iri(iri, std::move(info), std::move(*lookup), context, resources);
    }
    if (info.auto_location) {
        const std::string location = *info.auto_location;
        // Whatever parses as an IRI is taken as one. `urn:example:lib` goes by IRI, while `./lib`
        // has no scheme and falls through to the path; a path that happens to read as an IRI has
        // to be given with `--path`.
        if (auto iri = platform::iri::Iri::parse(location))
            return info_by_iri(*iri, std::move(info), std::move(*lookup), context, resources);
        return info_by_path(location, std::move(info), *lookup);
    }
    if (info.path) {
        const std::string path = info.path->string();
        return info_by_path(path, std::move(info), *lookup);
    }
    return info_current(std::move(info), *lookup, context);
}

} // namespace bundra::cli
