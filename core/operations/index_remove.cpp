/*
 * Removes one version, or a whole project, from a local index by marking entries removed and
 * deleting the version directories. `index_remove_cmd` looks the project up, opens its
 * `versions.json` and hands that open file to one of two loops, which both change entries through
 * `remove_entry`. Version texts become directory names, so they are checked before the loops run.
 * The loops do not check them again, so another caller of these functions has to do it first.
 */
#include "core/operations/index_remove.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/operations/index_project_lookup.hpp"
#include "core/operations/log_targets.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bundra::operations {
namespace {

using platform::fs::FsIoError;

// Wraps the typed error so that it fits the general index error; the hint travels beside it and
// may be absent.
std::unexpected<model::IndexError> remove_failure(IndexRemoveError error,
                                                  std::optional<std::string> hint = std::nullopt) {
    return std::unexpected(
        model::IndexError(platform::make_error<IndexRemoveError>(std::move(error)), std::move(hint)));
}

// The lookup's error is a variant, and each alternative is turned into the removal error of the
// same kind. The hint found by the lookup is kept.
std::unexpected<model::IndexError> remove_failure(IndexLookupFailure failure) {
    return remove_failure(std::visit([](auto&& e) { return IndexRemoveError(std::move(e)); }, std::move(failure.error)),
                          std::move(failure.hint));
}

// Marked removed on disk first, so a failed deletion leaves a removed entry whose directory is
// still there rather than a listed version without files.
std::expected<void, FsIoError> remove_entry(IndexFileForUpdate<index::VersionsJson>& versions, std::size_t i,
                                            std::string_view project_dir) {
    auto& entry = versions.content.versions[i];
    entry.status = index::VersionStatus::Removed;
    // The whole document is written again for each entry, so after a failure in the middle of a
    // loop the file on disk still shows which versions were already handled.
    if (auto written = overwrite_open_file(versions.path, index::serialize_versions_json(versions.content)); !written)
        return written;
    return platform::fs::fs_remove_dir(platform::fs::join(project_dir, entry.version));
}

// The first version text about to name a directory to delete that is not one safe component.
const std::string* unsafe_version_to_delete(const index::VersionsJson& versions) {
    // Entries already removed are passed over because no directory is deleted for them. With
    // `1.0.0` removed and `../x` still listed, the result points at `../x`. The pointer leads into
    // `versions`, so it holds only while that list is unchanged.
    const auto found = std::find_if(versions.versions.begin(), versions.versions.end(), [](const auto& entry) {
        return entry.status != index::VersionStatus::Removed && !index::is_safe_version_component(entry.version);
    });
    return found == versions.versions.end() ? nullptr : &found->version;
}

} // namespace

// Gives true when an entry has this text, even if it was removed before, and false when none has;
// then nothing is written. The comparison is by text, so `1.0` does not match `1.0.0`.
std::expected<bool, FsIoError> remove_version_from_index(IndexFileForUpdate<index::VersionsJson>& versions,
                                                         std::string_view project_dir, std::string_view iri,
                                                         std::string_view version) {
    bool matched = false;
    for (std::size_t i = 0; i < versions.content.versions.size(); ++i) {
        const auto& entry = versions.content.versions[i];
        if (entry.version != version) continue;
        matched = true;
        if (entry.status == index::VersionStatus::Removed) {
            platform::log::warn(log_targets::index_remove, "{} version {} is already removed", iri, version);
            // The search goes on after a match, so duplicates are handled too: with one removed
            // and one listed entry for `2.0.0`, the first only warns and the second is removed.
            continue;
        }
        if (auto removed = remove_entry(versions, i, project_dir); !removed) return std::unexpected(removed.error());
    }
    return matched;
}

// Stops at the first failure. Entries before it stay removed, and a repeated call skips them and
// carries on with the rest.
std::expected<void, FsIoError> remove_all_versions_from_index(IndexFileForUpdate<index::VersionsJson>& versions,
                                                              std::string_view project_dir) {
    for (std::size_t i = 0; i < versions.content.versions.size(); ++i) {
        if (versions.content.versions[i].status == index::VersionStatus::Removed) continue;
        if (auto removed = remove_entry(versions, i, project_dir); !removed) return removed;
    }
    return {};
}

std::expected<void, model::IndexError> index_remove_cmd(std::string_view iri, const std::optional<std::string>& version,
                                                        std::string_view index_root) {
    // Checked before any file is opened, because this text is later joined onto the project
    // directory and that path is deleted.
    if (version && !index::is_safe_version_component(*version))
        return remove_failure(IndexRemoveError::UnsafeVersion{*version});
    auto project = find_indexed_project(index_root, iri);
    if (!project) return remove_failure(std::move(project.error()));

    auto& listed = project->index.content.projects[project->position];
    // This changes the status in memory only. A project already marked removed gives a warning,
    // not an error, so a repeated command can still finish versions that an earlier run left
    // behind.
    if (listed.status == index::ProjectStatus::Available)
        listed.status = index::ProjectStatus::Removed;
    else
        platform::log::warn(log_targets::index_remove, "{} is already removed", project->iri);
    // Only the removal of the whole project writes this text. Removing a single version leaves the
    // index file as it was.
    const std::string index_text = index::serialize_index_json(project->index.content);

    auto versions = open_versions_json_for_update(platform::fs::join(project->project_dir, index::kVersionsJsonName));
    if (!versions) return remove_failure(versions_read_failure(std::move(versions.error())));

    if (!version) {
        platform::log::log_progress(log_targets::index_remove, "Removing", project->iri);
        // A damaged `versions.json` must not steer a deletion outside the project's directory.
        if (const std::string* unsafe = unsafe_version_to_delete(versions->content))
            return remove_failure(IndexRemoveError::UnsafeVersion{*unsafe});
        if (auto removed = remove_all_versions_from_index(*versions, project->project_dir); !removed)
            return remove_failure(IndexRemoveError::Io{std::move(removed.error())});
        // Written last, after every version is gone. If a deletion fails, the project keeps its
        // old status in the index file and the command can be run again.
        if (auto written = overwrite_open_file(project->index.path, index_text); !written)
            return remove_failure(IndexRemoveError::Io{std::move(written.error())});
        return {};
    }
    platform::log::log_progress(log_targets::index_remove, "Removing",
                                fmt::format("{} version {}", project->iri, *version));
    auto matched = remove_version_from_index(*versions, project->project_dir, project->iri, *version);
    if (!matched) return remove_failure(IndexRemoveError::Io{std::move(matched.error())});
    // An entry that was already removed counts as matched, so this error means that no entry has
    // the version at all.
    if (!*matched) return remove_failure(IndexRemoveError::VersionNotFound{project->iri, *version});
    return {};
}

} // namespace bundra::operations
