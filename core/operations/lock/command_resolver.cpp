/*
 * Builds the resolver that a locking command asks for projects, layered so that configured
 * overrides answer before provided projects, and those before the standard resolver.
 * `build_command_resolver` prepares each layer in turn and gives up at the first error, so a
 * resolver is returned only when all its parts could be built. The tables are owned by the
 * resolver.
 */
#include "core/operations/lock/command_resolver.hpp"

#include "core/index/index_location_list.hpp"
#include "core/operations/lock/config_overrides.hpp"
#include "core/operations/open_unicode.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/resolve/standard_resolver.hpp"
#include "platform/iri/iri.hpp"

namespace bundra::operations {
namespace {

// The last `project` entry naming an identifier wins, its list replacing any earlier one.
std::expected<OverrideResolver::Map, platform::ErrorPtr>
override_table(const config::Config& config, const std::string& project_root, const RunResources& resources) {
    OverrideResolver::Map table;
    for (const auto& entry : config.project) {
        for (const auto& identifier : entry.identifiers) {
            // The projects are built anew for each identifier, so two identifiers of one entry do
            // not share a project object. This also comes before the identifier check, so a bad
            // source is reported ahead of a bad identifier.
            auto projects = build_override_projects(entry, project_root, resources);
            if (!projects) return std::unexpected(std::move(projects.error()));
            // Parsing is only a check; the table key stays the text as written.
            if (auto iri = platform::iri::Iri::parse(identifier); !iri)
                return std::unexpected(platform::error_ptr(std::move(iri.error())));
            // If two entries name `urn:a`, the first with two sources and the second with one, the
            // table ends up with the single project of the second.
            table.insert_or_assign(identifier, std::move(*projects));
        }
    }
    return table;
}

// Copies the projects, since the resolver owns its table while the caller keeps `provided`.
ProvidedResolver::Map provided_table(const ProvidedProjects& provided) {
    ProvidedResolver::Map table;
    for (const auto& [iri, projects] : provided) {
        std::vector<project::MemoryProject> copies;
        copies.reserve(projects.size());
        for (const auto& project : projects)
            copies.push_back(project::MemoryProject{project});
        table.emplace(iri, std::move(copies));
    }
    return table;
}

} // namespace

std::expected<std::optional<std::vector<index::IndexLocation>>, platform::ErrorPtr>
command_index_locations(const ResolutionOptions& options, const config::Config& config) {
    // No list at all, which is different from an empty one. This comes first, so locations from
    // the configuration or the options are not even parsed.
    if (options.no_index) return std::nullopt;
    const std::vector<std::string> builtin{std::string(index::builtin_default_index_url())};
    auto locations = index::resolve_index_locations(config.index, options.index, builtin, options.default_index);
    if (!locations) return std::unexpected(platform::error_ptr(std::move(locations.error())));
    return std::move(*locations);
}

std::expected<CommandResolver, platform::ErrorPtr>
build_command_resolver(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                       const LockServices& services) {
    // Only success matters here; the opened value is dropped. Failing now gives a clear error
    // before any resolving starts.
    const RunResources& resources = services.resources;
    // What it resolves is compared by identifiers and checksums, through the Unicode services.
    if (auto unicode = open_unicode_for_operation(); !unicode) return std::unexpected(std::move(unicode.error()));
    auto indexes = command_index_locations(options, config);
    if (!indexes) return std::unexpected(std::move(indexes.error()));
    auto overrides = override_table(config, project_root, resources);
    if (!overrides) return std::unexpected(std::move(overrides.error()));
    // Stays empty when the run has no environment, and the standard resolver is then built without
    // a local part.
    std::optional<resolve::LocalEnvResolver> local;
    if (services.context.env) local = resolve::LocalEnvResolver{*services.context.env};
    auto standard = resolve::build_standard_resolver(std::move(local), run_fetcher(resources), std::move(*indexes),
                                                     resources.runtime);
    // The nesting sets the priority: the outer pair tries overrides first, and its second half is
    // itself a pair of provided projects and the standard resolver.
    return CommandResolver{{OverrideResolver(std::move(*overrides)),
                            {ProvidedResolver(provided_table(services.provided)), std::move(standard)}}};
}

} // namespace bundra::operations
