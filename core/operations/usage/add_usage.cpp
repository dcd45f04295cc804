/*
 * Adds one usage to a project's declared usages, or folds it into an entry already there. The
 * usage is validated and normalised, then compared with the existing entries of its own form; only
 * when none matches is it checked for a clashing identifier and appended. The merge result steers
 * the rest: an ignored usage ends without writing, while a changed or appended one goes through
 * the single write at the end. Edits gather in one ProjectUsagesEdit until then, so an earlier
 * error return leaves the file untouched.
 */
#include "core/operations/usage/add_usage.hpp"

#include "core/model/usage_conversion.hpp"
#include "core/model/usage_display.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/usage/project_usages_edit.hpp"
#include "core/operations/usage/usage_identity.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

using Usage = model::InterchangeProjectUsageRaw;

// What merging into the usages already declared came to.
enum class Merge { Ignored, Changed, NoMatch };

// Looks for the first resource usage with the same text and settles the result there, so later
// entries are not examined. An added usage without a constraint never loosens an existing one.
Merge merge_resource(ProjectUsagesEdit& edit, const Usage::Resource& added) {
    const auto& usages = edit.usages();
    for (std::size_t i = 0; i < usages.size(); ++i) {
        const auto* existing = std::get_if<Usage::Resource>(&usages[i].form);
        if (!existing || existing->resource != added.resource) continue;
        const std::string& resource = added.resource;
        // A copy, so the old constraint does not depend on the entry that is rewritten below.
        const std::optional<std::string> old = existing->version_constraint;
        const std::optional<std::string>& asked = added.version_constraint;
        if (!asked) {
            if (!old) {
                platform::log::warn(log_targets::add, "ignoring usage `{}`,\n         since it is already present",
                                    resource);
            } else {
                platform::log::warn(log_targets::add,
                                    "ignoring usage `{}`\n         without a version constraint, since it is already "
                                    "present with\n         version constraint `{}`",
                                    resource, *old);
            }
            return Merge::Ignored;
        }
        if (!old) {
            platform::log::warn(log_targets::add,
                                "usage `{}` is already present,\n         but without a version constraint; version "
                                "constraint\n         `{}` will be added to it",
                                resource, *asked);
            edit.set_version_constraint(i, *asked);
            return Merge::Changed;
        }
        // Both constraints are compared as whole strings, not as version ranges.
        if (*old == *asked) {
            platform::log::warn(log_targets::add,
                                "ignoring usage `{}` with version constraint\n         `{}`, since it is already "
                                "present with identical version constraint",
                                resource, *asked);
            return Merge::Ignored;
        }
        platform::log::warn(log_targets::add,
                            "usage `{}` is already present, but with version\n         constraint `{}`; new version "
                            "constraint\n         `{}` will be added to the existing ones; this may\n         result "
                            "in failed version resolution or conflicting symbol errors",
                            resource, *old, *asked);
        // The old constraint stays in front and the new one follows a comma: `>=1.0` with an added
        // `<2.0` becomes `>=1.0, <2.0`.
        edit.set_version_constraint(i, fmt::format("{}, {}", *old, *asked));
        return Merge::Changed;
    }
    return Merge::NoMatch;
}

const std::string& location_of(const Usage::Directory& usage) { return usage.dir; }
const std::string& location_of(const Usage::KparPath& usage) { return usage.kpar_path; }
std::string_view location_label(const Usage::Directory&) { return "path"; }
std::string_view location_label(const Usage::KparPath&) { return "file"; }

// Serves Directory and KparPath alike, comparing only entries of the same form. The first entry
// that matches by publisher and name, or by location, is updated. There is no ignored result here,
// so even an identical usage leads to a write.
template <class Form>
Merge merge_path_usage(ProjectUsagesEdit& edit, const Form& added) {
    const auto& usages = edit.usages();
    for (std::size_t i = 0; i < usages.size(); ++i) {
        const auto* existing = std::get_if<Form>(&usages[i].form);
        if (!existing) continue;
        if (existing->publisher == added.publisher && existing->name == added.name) {
            platform::log::warn(log_targets::add,
                                "usage `{}`/`{}` is already present;\n         it will be updated to point to `{}`",
                                added.publisher, added.name, location_of(added));
            edit.set_path(i, location_of(added));
            return Merge::Changed;
        }
        // Reached only when publisher or name differs, so the location stays and the identity is
        // replaced: `a`/`x` at `../lib`, with `b`/`y` added at `../lib`, becomes `b`/`y`.
        if (location_of(*existing) == location_of(added)) {
            platform::log::warn(log_targets::add,
                                "existing usage `{}`/`{}` already points to {}\n                     `{}`; existing "
                                "usage will be overwritten",
                                existing->publisher, existing->name, location_label(added), location_of(added));
            edit.set_publisher_name(i, added.publisher, added.name);
            return Merge::Changed;
        }
    }
    return Merge::NoMatch;
}

// Picks the merge by the form of the added usage. An Unknown usage is never merged and reports
// NoMatch.
Merge merge(ProjectUsagesEdit& edit, const Usage& added) {
    return std::visit(
        [&]<class Form>(const Form& form) {
            if constexpr (std::is_same_v<Form, Usage::Resource>)
                return merge_resource(edit, form);
            else if constexpr (std::is_same_v<Form, Usage::Unknown>)
                return Merge::NoMatch;
            else
                return merge_path_usage(edit, form);
        },
        added.form);
}

// A usage of another form that names the same project.
std::optional<AddError> identifier_conflict(const ProjectUsagesEdit& edit, const Usage& added) {
    const auto identifier = usage_identifier_iri(added);
    if (!identifier) return std::nullopt;
    for (const auto& existing : edit.usages()) {
        // The identifier is known to be set here, so an existing usage without one never compares
        // equal.
        if (usage_identifier_iri(existing) == identifier) {
            return AddError(AddError::DuplicateIdentifier{*identifier, std::string(usage_kind_name(existing)),
                                                          std::string(usage_kind_name(added))});
        }
    }
    return std::nullopt;
}

} // namespace

std::expected<bool, AddError> add_usage(const model::LocalSrcProject& project, const Usage& usage) {
    auto checked = model::usage_from_raw(usage);
    if (!checked) return std::unexpected(AddError(AddError::Validation{std::move(checked.error())}));
    // The round trip through the checked type yields the normalised form, which is what gets
    // compared and stored; the progress line still shows the usage as it was given.
    Usage added = model::usage_to_raw(std::move(*checked));
    platform::log::log_progress(log_targets::add, "Adding", fmt::format("usage: {}", model::display_usage(usage)));

    auto opened = ProjectUsagesEdit::open(project.project_path);
    if (!opened) return std::unexpected(AddError(AddError::Project{std::move(opened.error())}));
    if (!*opened) {
        return std::unexpected(
            AddError(AddError::MissingInfo{"project is missing the interchange project information"}));
    }
    ProjectUsagesEdit& edit = **opened;

    switch (merge(edit, added)) {
    case Merge::Ignored: return false;
    case Merge::Changed: break;
    case Merge::NoMatch:
        // The merge compares within one form only, so this check catches an entry of another form
        // with the same identifier. It must come before the append, after which the added usage
        // could match itself.
        if (auto conflict = identifier_conflict(edit, added)) return std::unexpected(std::move(*conflict));
        edit.append(std::move(added));
        break;
    }
    if (auto written = edit.write(); !written)
        return std::unexpected(AddError(AddError::Project{std::move(written.error())}));
    return true;
}

} // namespace bundra::operations
