// `info` on a project named by an IRI: resolved through the configured overrides, then the
// standard resolver (the current project's environment, indexes, remote locations). Read only.
#include "cli/commands/info/info_commands.hpp"
#include "cli/commands/info/info_field_edits.hpp"
#include "cli/commands/info/info_field_print.hpp"
#include "cli/commands/info/info_operation_refusal.hpp"
#include "cli/commands/info/info_summary_print.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/open_unicode.hpp"
#include "core/operations/run_fetcher.hpp"
#include "core/resolve/info_lookup.hpp"
#include "core/resolve/standard_resolver.hpp"

namespace bundra::cli {
namespace {

using InfoResolver = resolve::PriorityResolver<operations::OverrideResolver, resolve::CombinedResolver>;

// A later entry of an identifier replaces an earlier one.
operations::OverrideResolver override_table(operations::ProjectOverrides overrides) {
    // Given A with x, B with y and then A with z, the table ends as A with z and B with y; a plain
    // `insert` would have kept x.
    operations::OverrideResolver::Map table;
    for (auto& entry : overrides)
        table.insert_or_assign(std::move(entry.identifier), std::move(entry.projects));
    return operations::OverrideResolver(std::move(table));
}

// Builds a resolver for this one lookup and returns the info and metadata found for `iri`.
// `lookup` is taken by value because its overrides and index locations are moved into the
// resolver.
std::expected<resolve::ProjectInfoAndMeta, platform::ErrorPtr>
resolve_project_records(const platform::iri::Iri& iri, InfoLookup lookup, const operations::RunContext& context,
                        const operations::RunResources& resources) {
    // What it resolves is compared by identifiers and checksums, through the Unicode services.
    if (auto unicode = operations::open_unicode_for_operation(); !unicode) return std::unexpected(std::move(unicode.error()));
    // Stays empty when the run has no environment; the standard resolver is then built without a
    // local one.
    std::optional<resolve::LocalEnvResolver> local;
    if (context.env) local = resolve::LocalEnvResolver{*context.env};
    // The two moves out of `lookup` take different members, so neither initialiser sees what the
    // other has emptied.
    const InfoResolver resolver{
        override_table(std::move(lookup.overrides)),
        resolve::build_standard_resolver(std::move(local), operations::run_fetcher(resources), std::move(lookup.index_locations),
                                         resources.runtime),
    };
    auto records = resolve::info_resolve_candidates(resolve::ResolvableUsage::of_iri(iri), resolver);
    if (!records) return std::unexpected(platform::error_ptr(std::move(records.error())));
    return std::move(*records);
}

} // namespace

CliResult cli_info_resolve(const platform::iri::Iri& iri, InfoLookup lookup, operations::RunContext context,
                           const operations::RunResources& resources) {
    // Has to be copied before `lookup` is moved into the next call, because it is needed again for
    // printing.
    const auto provided = lookup.provided;
    auto records = resolve_project_records(iri, std::move(lookup), context, resources);
    if (!records) return std::unexpected(std::move(records.error()));
    print_info_usages(records->info, provided);
    return {};
}

// A get is answered here like a local one; every other operation is refused. `numbered` matters
// only for the get.
CliResult cli_info_refuse_remote(const platform::iri::Iri& iri, InfoLookup lookup, FieldOperation operation,
                                 bool numbered, operations::RunContext context, const operations::RunResources& resources) {
    const auto* get = std::get_if<FieldGet>(&operation);
    // The refusal comes before any resolving, so an attempted edit costs no lookup and reports no
    // resolver error.
    if (!get) return refuse_info_edit(operation, "remote projects");
    auto records = resolve_project_records(iri, std::move(lookup), context, resources);
    if (!records) return std::unexpected(std::move(records.error()));
    // The two records hold different fields, so the field decides both which record is read and
    // which printer knows it.
    if (is_meta_json_field(get->field))
        print_meta_field_value(get->field, records->meta, numbered);
    else
        print_info_field_value(get->field, records->info, numbered);
    return {};
}

} // namespace bundra::cli
