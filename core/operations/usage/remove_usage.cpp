/*
 * Removes usages from a project's `.project.json`, either by resource text or by publisher and
 * name. Both entry points follow one path: log the progress, open the edit, take the matching
 * usages out in memory, and write the file only if something was taken. An empty result becomes an
 * error before any write. The removed usages go back to the caller once the write has succeeded.
 */
#include "core/operations/usage/remove_usage.hpp"

#include "core/operations/log_targets.hpp"
#include "core/operations/usage/project_usages_edit.hpp"
#include "core/operations/usage/usage_identity.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

using Usage = model::InterchangeProjectUsageRaw;
using Removed = std::vector<Usage>;

// Unwraps two layers: the outer one is a failure to read or decode, the inner one an absent file,
// which becomes `MissingInfo`.
std::expected<ProjectUsagesEdit, RemoveError> open_usages(const model::LocalSrcProject& project) {
    auto opened = ProjectUsagesEdit::open(project.project_path);
    if (!opened) return std::unexpected(RemoveError(RemoveError::Project{std::move(opened.error())}));
    if (!*opened) return std::unexpected(RemoveError(RemoveError::MissingInfo{}));
    return std::move(**opened);
}

// `removed` passes through so that a failed write gives the caller the error and no list.
std::expected<Removed, RemoveError> write_removal(const ProjectUsagesEdit& edit, Removed removed) {
    if (auto written = edit.write(); !written)
        return std::unexpected(RemoveError(RemoveError::Project{std::move(written.error())}));
    return removed;
}

// A path usage that `iri` names, which removal by IRI leaves alone.
std::optional<RemoveError> typed_usage_named(const ProjectUsagesEdit& edit, std::string_view iri) {
    for (const auto& usage : edit.usages()) {
        // This runs only after no resource matched `iri`, so skipping resources loses no match.
        if (std::holds_alternative<Usage::Resource>(usage.form)) continue;
        // A usage without an identifier gives an empty optional, which never equals a text, so it
        // cannot match even an empty `iri`.
        if (usage_identifier_iri(usage) == iri)
            return RemoveError(RemoveError::UsageIsTyped{std::string(iri), std::string(usage_kind_name(usage))});
    }
    return std::nullopt;
}

} // namespace

std::expected<Removed, RemoveError> remove_usage(const model::LocalSrcProject& project, std::string_view iri) {
    platform::log::log_progress(log_targets::remove, "Removing", fmt::format("`{}` from usages", iri));
    auto edit = open_usages(project);
    if (!edit) return std::unexpected(std::move(edit.error()));
    Removed removed = edit->take_out([&](const Usage& usage) {
        // For the other forms `resource` is null and the usage stays, whatever its publisher and
        // name would make.
        const auto* resource = std::get_if<Usage::Resource>(&usage.form);
        return resource && resource->resource == iri;
    });
    if (removed.empty()) {
        // Looks for a path usage of that name so the user learns which command removes it, instead
        // of reading that it does not exist.
        if (auto typed = typed_usage_named(*edit, iri)) return std::unexpected(std::move(*typed));
        return std::unexpected(RemoveError(RemoveError::UsageNotFound{std::string(iri)}));
    }
    return write_removal(*edit, std::move(removed));
}

std::expected<Removed, RemoveError> remove_typed_usage(const model::LocalSrcProject& project,
                                                           std::string_view publisher, std::string_view name) {
    platform::log::log_progress(log_targets::remove, "Removing", fmt::format("`{}/{}` from usages", publisher, name));
    auto edit = open_usages(project);
    if (!edit) return std::unexpected(std::move(edit.error()));
    Removed removed = edit->take_out([&](const Usage& usage) {
        return std::visit(
            [&]<class Form>(const Form& form) {
                // An unrecognised usage stays even when its raw object holds the same publisher
                // and name.
                if constexpr (std::is_same_v<Form, Usage::Directory> || std::is_same_v<Form, Usage::KparPath>)
                    return form.publisher == publisher && form.name == name;
                else
                    return false;
            },
            usage.form);
    });
    if (removed.empty()) {
        return std::unexpected(RemoveError(RemoveError::ExpUsageNotFound{std::string(publisher), std::string(name)}));
    }
    return write_removal(*edit, std::move(removed));
}

} // namespace bundra::operations
