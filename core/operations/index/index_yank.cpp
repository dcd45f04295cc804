/*
 * Marks a version of a listed project as yanked in its `versions.json`; no folder is deleted and
 * `index.json` is not written. `index_yank` finds the project, reads its versions and walks the
 * list, and `write_yanked` stores the list after each change. The entry's present status decides
 * between a write, a warning and a refusal.
 */
#include "core/operations/index/index_yank.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/operations/index/index_add_targets.hpp"
#include "core/operations/index/index_project_lookup.hpp"
#include "core/operations/index/index_versions_target.hpp"
#include "core/operations/log_targets.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

#include <cerrno>

namespace bundra::operations {
namespace {

std::unexpected<IndexError> yank_failure(IndexYankError error, std::optional<std::string> hint = std::nullopt) {
    return std::unexpected(IndexError(platform::make_error<IndexYankError>(std::move(error)), std::move(hint)));
}

// Works because each lookup case is also a case of `IndexYankError`; the hint is passed on
// unchanged.
std::unexpected<IndexError> yank_failure(IndexLookupFailure failure) {
    return yank_failure(std::visit([](auto&& e) { return IndexYankError(std::move(e)); }, std::move(failure.error)),
                        std::move(failure.hint));
}

// Writes the yanked list through `versions.json` as held beneath the index root.
std::expected<void, platform::fs::FsIoError> write_yanked(std::string_view index_root, const IndexedProject& project,
                                                         const IndexFileForUpdate<index::VersionsJson>& versions) {
    // The root is opened and the target resolved anew on each call, so every write goes to the
    // folder as it is found at that moment.
    auto root = platform::fs::HeldDir::open(index_root);
    if (!root) return std::unexpected(std::move(root.error()));
    // Three outcomes: an error, an empty optional when the project's folder is missing, or the
    // held target. The first two are handled apart below, before the optional is read.
    auto target = hold_index_versions_target(*root, project.project_path);
    if (!target) return std::unexpected(std::move(target.error()));
    // A version was found, so the folder was there when read: gone since, nothing is written.
    if (!*target)
        return std::unexpected(platform::fs::FsIoError(platform::fs::FsIoError::Kind::WriteFile, versions.path,
                                                       platform::IoError::from_errno(ENOENT)));
    return write_held_index_file((*target)->versions_json, versions.path,
                                 index::serialize_versions_json(versions.content));
}

} // namespace

std::expected<void, IndexError> index_yank(std::string_view iri, std::string_view version,
                                                      std::string_view index_root) {
    auto project = find_indexed_project(index_root, iri);
    if (!project) return yank_failure(std::move(project.error()));
    auto versions = open_versions_json_for_update(platform::fs::join(project->project_dir, index::kVersionsJsonName));
    if (!versions) return yank_failure(versions_read_failure(std::move(versions.error())));

    platform::log::log_progress(log_targets::index_yank, "Yanking",
                                fmt::format("{} version {}", project->iri, version));
    // Counts entries with this text whatever their status, so that an unknown version and
    // duplicates can be told apart after the loop.
    std::size_t matches = 0;
    for (auto& entry : versions->content.versions) {
        if (entry.version != version) continue;
        ++matches;
        switch (entry.status) {
        case index::VersionStatus::Available: {
            // `entry` refers into `versions->content`, so the list that `write_yanked` serializes
            // already holds the new status.
            entry.status = index::VersionStatus::Yanked;
            if (auto written = write_yanked(index_root, *project, *versions); !written)
                return yank_failure(IndexYankError::Io{std::move(written.error())});
            break;
        }
        case index::VersionStatus::Removed:
            // Ends the run at the first removed match; a matching entry before it that was yanked
            // in this run stays yanked on disk.
            return yank_failure(IndexYankError::VersionRemoved{project->iri, std::string(version)});
        case index::VersionStatus::Yanked:
            // Yanking again is no error: the entry counts as a match and nothing is written for
            // it.
            platform::log::warn(log_targets::index_yank, "{} version {} is already yanked", project->iri, version);
            break;
        }
    }
    if (matches == 0) return yank_failure(IndexYankError::VersionNotFound{project->iri, std::string(version)});
    // Reached only if no match was removed, so all of them are yanked by now. With 1.0 yanked, 1.0
    // available and 2.0 available, yanking 1.0 warns about the first, writes once for the second
    // and arrives here with 2 matches.
    if (matches > 1)
        platform::log::warn(log_targets::index_yank, "{} had duplicate versions {}, all are yanked", project->iri,
                            version);
    return {};
}

} // namespace bundra::operations
