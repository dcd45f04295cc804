/*
 * Turns the project a user is working on into the start of a lock: its own entry, plus the usages
 * still to be solved. `input_lock` drives the helpers, reading the records, checking them, listing
 * the sources and then pairing the usages with their base directory. The helpers visit the project
 * kind, because an editable project wraps the project that does the reading while a local one
 * reads itself. Failures to read or list become input project errors; missing or invalid records
 * become lock errors.
 */
#include "core/lock/lock_local_project.hpp"

#include "core/lock/lock_entry.hpp"
#include "core/model/project_info_conversion.hpp"
#include "core/project/editable_lock_sources.hpp"

#include <fmt/format.h>

namespace bundra::lock {
namespace {

// Puts the error behind a pointer, so the visitors can return one result type whatever error type
// a project kind reports.
template <class Error>
model::LockProjectsError input_project_error(Error error) {
    return model::LockProjectsError::InputProjectError{platform::make_error<Error>(std::move(error))};
}

// Both records of either kind, read at once.
std::expected<model::ProjectFiles, model::LockProjectsError> read_records(const LockInputProject::Kind& kind) {
    return std::visit(
        [](const auto& project) -> std::expected<model::ProjectFiles, model::LockProjectsError> {
            const auto& held = project.get();
            // The kind is settled at compile time because the two have different members: only an
            // editable project has an inner `project`. The branch not taken is discarded for that
            // kind.
            auto files = [&] {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(held)>, project::EditableProject>)
                    return held.project.read_project();
                else
                    return held.read_project();
            }();
            if (!files) return std::unexpected(input_project_error(std::move(files.error())));
            return std::move(*files);
        },
        kind);
}

// An editable project names its path first; a local project its place relative to the roots.
std::expected<std::vector<Source>, model::LockProjectsError> list_sources(const LockInputProject::Kind& kind,
                                                                          const project::LockContext& roots) {
    return std::visit(
        [&](const auto& project) -> std::expected<std::vector<Source>, model::LockProjectsError> {
            const auto& held = project.get();
            // Only the editable branch hands over a path and the `with_local_source` setting; a
            // local project works out its sources from the roots alone.
            auto sources = [&] {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(held)>, project::EditableProject>)
                    return project::editable_lock_sources(held.project, held.editable_path, held.with_local_source,
                                                          roots);
                else
                    return held.lock_sources(roots);
            }();
            if (!sources) return std::unexpected(input_project_error(std::move(sources.error())));
            return std::move(*sources);
        },
        kind);
}

// The directory a usage of the input project is read from: its own, when it is a directory (a
// member's `../lib` is its sibling, wherever the workspace root lies); for an archive, the
// solve's usual base.
std::optional<std::string> usage_base_path(const LockInputProject::Kind& kind, const project::LockContext& roots) {
    return std::visit(
        [&](const auto& project) -> std::optional<std::string> {
            const auto& held = project.get();
            // The `else if` belongs to the `if constexpr`, so `kind()` is compiled for local
            // projects only. A local project that is not a `LocalSrc` falls through to the shared
            // base below.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(held)>, project::EditableProject>) {
                // With the project at `/w/app`, a usage of `../lib` means `/w/lib`; read against a
                // workspace root of `/w` it would leave the workspace.
                return held.project.project_path;
            } else if (const auto* src = std::get_if<project::LocalProject::LocalSrc>(&held.kind())) {
                return src->project.project_path;
            }
            return solve_base_path(roots);
        },
        kind);
}

// Names a project without information by the first identifier it is known under.
std::string unnamed_project_label(const std::optional<std::vector<std::string>>& identifiers) {
    // A missing list and an empty one are treated alike, which also keeps `front` from being
    // called on an empty list.
    if (!identifiers || identifiers->empty()) return "<unknown input project>";
    return fmt::format("`{}`", identifiers->front());
}

} // namespace

model::LockProjectsError lock_projects_error(ComputeLockError error) {
    return model::LockProjectsError::LockError{platform::make_error<ComputeLockError>(std::move(error))};
}

std::expected<InputLock, model::LockProjectsError> input_lock(const std::optional<LockInputProject>& input,
                                                              const project::LockContext& roots) {
    // Having no input project is not a failure: the caller gets an empty lock and no usages, so
    // nothing is left to solve.
    InputLock start{new_lock(), {}};
    if (!input) return start;

    // One read serves both records; the information is judged before the metadata is looked at.
    auto files = read_records(input->project);
    if (!files) return std::unexpected(std::move(files.error()));
    auto& [raw_info, meta] = *files;
    // Name and version are unknown at this point, so the label has to come from the identifiers.
    if (!raw_info)
        return std::unexpected(lock_projects_error(ComputeLockError::IncompleteProject{
            unnamed_project_label(input->identifiers), IncompleteProjectField::Info}));
    // Made from the information as written, before it is checked, so that a project failing the
    // check can still be named, for example as `app` followed by 1.2.0.
    std::string label = fmt::format("`{}` {}", raw_info->name, raw_info->version);
    auto info = model::project_info_from_raw(*raw_info);
    if (!info)
        return std::unexpected(lock_projects_error(ComputeLockError::InvalidProject{label, std::move(info.error())}));
    if (!meta)
        return std::unexpected(
            lock_projects_error(ComputeLockError::IncompleteProject{std::move(label), IncompleteProjectField::Meta}));

    // Asked for only once both records are present and the information has passed, so an
    // incomplete project is reported as such even if its sources could not be listed either.
    auto sources = list_sources(input->project, roots);
    if (!sources) return std::unexpected(std::move(sources.error()));
    // Has to come before the usages are moved out of `info` below, since the entry derives its own
    // usage list from them. Without identifiers the entry gets an empty list, and
    // `has_input_identifier` then cannot match it to a solved project.
    start.lock.projects.push_back(lock_entry_from_records(
        {*raw_info, *info, *meta}, input->identifiers.value_or(std::vector<std::string>{}), std::move(*sources)));
    // The solver needs the full usages, as the entry keeps just an identifier for each and drops
    // the version constraints.
    start.usages = solve::with_base_path(std::move(info->usage), usage_base_path(input->project, roots));
    return start;
}

} // namespace bundra::lock
