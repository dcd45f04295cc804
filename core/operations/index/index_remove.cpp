/*
 * Removes one version or a whole project from a local index. `index_remove` looks up the project,
 * reads its `versions.json` and holds the write targets, then passes the work to one of two loops
 * that share `remove_entry`. That step writes the changed list before it deletes the version's
 * folder, so the file on disk runs ahead of the deletions. For a whole project, `index.json` is
 * written last, after the versions are done.
 */
#include "core/operations/index/index_remove.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/operations/index/index_add_targets.hpp"
#include "core/operations/index/index_project_lookup.hpp"
#include "core/operations/log_targets.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

namespace bundra::operations {
namespace {

using platform::fs::FsIoError;

std::unexpected<IndexError> remove_failure(IndexRemoveError error,
                                                  std::optional<std::string> hint = std::nullopt) {
    return std::unexpected(
        IndexError(platform::make_error<IndexRemoveError>(std::move(error)), std::move(hint)));
}

// Each case a lookup can fail with is also a case of `IndexRemoveError`, so the visitor can
// convert whichever one is held. A case added to the lookup's variant must be added there too, or
// this no longer compiles. The hint travels along unchanged.
std::unexpected<IndexError> remove_failure(IndexLookupFailure failure) {
    return remove_failure(std::visit([](auto&& e) { return IndexRemoveError(std::move(e)); }, std::move(failure.error)),
                          std::move(failure.hint));
}

// The version folder `name` in the held project folder: a link is removed, never followed; a
// file is refused, as a folder was expected.
std::expected<void, FsIoError> delete_version_folder(const platform::fs::HeldDir& project_dir, std::string_view name) {
    const auto failure = [&](int code) {
        return std::unexpected(FsIoError(FsIoError::Kind::RmDir, platform::fs::join(project_dir.path(), name),
                                         platform::IoError::from_errno(code)));
    };
    auto status = project_dir.status(name);
    // Two layers: the outer one says whether the status could be read, the inner one whether the
    // entry exists. A missing folder is reported as `ENOENT`, not taken as already deleted.
    if (!status) return std::unexpected(std::move(status.error()));
    if (!*status) return failure(ENOENT);
    if (!(*status)->is_dir() && (*status)->type != platform::fs::Metadata::Type::Symlink) return failure(ENOTDIR);
    return project_dir.remove_tree(name);
}

// Marked removed on disk first, so a failed deletion leaves a removed entry whose directory is
// still there rather than a listed version without files.
std::expected<void, FsIoError> remove_entry(IndexFileForUpdate<index::VersionsJson>& versions, std::size_t i,
                                            const std::optional<IndexVersionsTarget>& target) {
    auto& entry = versions.content.versions[i];
    // Changed in memory first, as the text written below is serialized from this same list.
    entry.status = index::VersionStatus::Removed;
    // Versions were read, so the folder was there: gone since, nothing is written.
    if (!target)
        return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, versions.path, platform::IoError::from_errno(ENOENT)));
    // The whole list is written again for each entry, so the file shows how far a removal got if a
    // later entry fails.
    const std::string text = index::serialize_versions_json(versions.content);
    if (auto written = write_held_index_file(target->versions_json, versions.path, text); !written) return written;
    return delete_version_folder(target->project_dir, entry.version);
}

// Where a removal writes, held beneath the index root before its first write.
struct RemovalTargets {
    platform::fs::HeldEntry index_json;
    std::optional<IndexVersionsTarget> versions;
};

// Resolves both targets before either is written, so an `index.json` or `versions.json` that
// cannot be held stops the removal with nothing changed. A missing project folder is not a failure
// here: `versions` is then empty, and `remove_entry` reports it if an entry still has to be
// removed.
std::expected<RemovalTargets, FsIoError> hold_removal_targets(std::string_view index_root,
                                                              const IndexedProject& project) {
    auto root = platform::fs::HeldDir::open(index_root);
    if (!root) return std::unexpected(std::move(root.error()));
    auto index_json = hold_index_entry(*root, index::kIndexJsonName);
    if (!index_json) return std::unexpected(std::move(index_json.error()));
    auto versions = hold_index_versions_target(*root, project.project_path);
    if (!versions) return std::unexpected(std::move(versions.error()));
    return RemovalTargets{std::move(*index_json), std::move(*versions)};
}

// The first version text about to name a directory to delete that is not one safe component.
const std::string* unsafe_version_to_delete(const index::VersionsJson& versions) {
    // Entries already removed are passed over because no folder is deleted for them, so an odd
    // text there does not block the removal. The pointer returned refers into `versions` and holds
    // only while that list is unchanged; null means that no such text was found.
    const auto found = std::find_if(versions.versions.begin(), versions.versions.end(), [](const auto& entry) {
        return entry.status != index::VersionStatus::Removed && !index::is_safe_version_component(entry.version);
    });
    return found == versions.versions.end() ? nullptr : &found->version;
}

} // namespace

std::expected<bool, FsIoError> remove_version_from_index(IndexFileForUpdate<index::VersionsJson>& versions,
                                                         const std::optional<IndexVersionsTarget>& target,
                                                         std::string_view iri, std::string_view version) {
    bool matched = false;
    for (std::size_t i = 0; i < versions.content.versions.size(); ++i) {
        const auto& entry = versions.content.versions[i];
        if (entry.version != version) continue;
        // Set before the status is looked at: a version removed earlier still counts as found, so
        // the caller gets a warning and success, not `VersionNotFound`.
        matched = true;
        if (entry.status == index::VersionStatus::Removed) {
            platform::log::warn(log_targets::index_remove, "{} version {} is already removed", iri, version);
            continue;
        }
        // The first failure ends the loop; what was written or deleted before it stays so.
        if (auto removed = remove_entry(versions, i, target); !removed) return std::unexpected(removed.error());
    }
    return matched;
}

std::expected<void, FsIoError> remove_all_versions_from_index(IndexFileForUpdate<index::VersionsJson>& versions,
                                                              const std::optional<IndexVersionsTarget>& target) {
    for (std::size_t i = 0; i < versions.content.versions.size(); ++i) {
        // Skipped without a warning, unlike in the removal of a single version. With 1.0
        // available, 1.1 removed and 1.2 yanked, 1.0 and 1.2 are each written and deleted in turn,
        // and 1.1 is left alone.
        if (versions.content.versions[i].status == index::VersionStatus::Removed) continue;
        if (auto removed = remove_entry(versions, i, target); !removed) return removed;
    }
    return {};
}

std::expected<void, IndexError> index_remove(std::string_view iri, const std::optional<std::string>& version,
                                                        std::string_view index_root) {
    // Checked before the index is even opened, because this text later names the folder to delete.
    if (version && !index::is_safe_version_component(*version))
        return remove_failure(IndexRemoveError::UnsafeVersion{*version});
    auto project = find_indexed_project(index_root, iri);
    if (!project) return remove_failure(std::move(project.error()));

    // Changes only the copy in memory. The text made from it is written solely when the whole
    // project is removed; removing one version leaves `index.json` as it was. A project already
    // marked removed is not refused, so a repeated run still handles versions that an earlier one
    // did not reach.
    auto& listed = project->index.content.projects[project->position];
    if (listed.status == index::ProjectStatus::Available)
        listed.status = index::ProjectStatus::Removed;
    else
        platform::log::warn(log_targets::index_remove, "{} is already removed", project->iri);
    const std::string index_text = index::serialize_index_json(project->index.content);

    auto versions = open_versions_json_for_update(platform::fs::join(project->project_dir, index::kVersionsJsonName));
    if (!versions) return remove_failure(versions_read_failure(std::move(versions.error())));

    if (!version) {
        platform::log::log_progress(log_targets::index_remove, "Removing", project->iri);
        // A damaged `versions.json` must not steer a deletion outside the project's directory.
        if (const std::string* unsafe = unsafe_version_to_delete(versions->content))
            return remove_failure(IndexRemoveError::UnsafeVersion{*unsafe});
        // Held only after the version texts were checked, and before the first write.
        auto targets = hold_removal_targets(index_root, *project);
        if (!targets) return remove_failure(IndexRemoveError::Io{std::move(targets.error())});
        if (auto removed = remove_all_versions_from_index(*versions, targets->versions); !removed)
            return remove_failure(IndexRemoveError::Io{std::move(removed.error())});
        // Written last: if a version fails above, `index.json` still has its earlier status for
        // the project, while the versions handled so far are already marked removed in
        // `versions.json`.
        if (auto written = write_held_index_file(targets->index_json, project->index.path, index_text); !written)
            return remove_failure(IndexRemoveError::Io{std::move(written.error())});
        return {};
    }
    platform::log::log_progress(log_targets::index_remove, "Removing",
                                fmt::format("{} version {}", project->iri, *version));
    auto targets = hold_removal_targets(index_root, *project);
    if (!targets) return remove_failure(IndexRemoveError::Io{std::move(targets.error())});
    auto matched = remove_version_from_index(*versions, targets->versions, project->iri, *version);
    if (!matched) return remove_failure(IndexRemoveError::Io{std::move(matched.error())});
    // No match means that `remove_entry` never ran, so nothing was written or deleted.
    if (!*matched) return remove_failure(IndexRemoveError::VersionNotFound{project->iri, *version});
    return {};
}

} // namespace bundra::operations
