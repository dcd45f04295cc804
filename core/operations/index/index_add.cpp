/*
 * Adds one archive to an index directory: the index and the archive are read and checked, the
 * project's identity and the place of the new version are settled, and only then is the version
 * directory written. The listing follows, `versions.json` first and `index.json` after it if the
 * project is new there. Changes to the two listings are made in memory and written out late. If a
 * listing write fails, `versions.json` is put back and the version directory removed, in that
 * order.
 */
#include "core/operations/index/index_add.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/model/json_text.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/model/project_info_conversion.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_conversion.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/operations/index/index_add_identity.hpp"
#include "core/operations/index/index_add_targets.hpp"
#include "core/operations/index/index_file_update.hpp"
#include "core/operations/index/index_hints.hpp"
#include "core/operations/index/index_project_path.hpp"
#include "core/operations/index/local_kpar_open.hpp"
#include "core/operations/log_targets.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace bundra::operations {
namespace {

using platform::fs::FsIoError;
using platform::semver::Version;

// A step gives its value or an error with an optional hint, so add_to_index can pass a failure up
// without rewording it.
template <class T>
using Step = std::expected<T, IndexAddFailure>;

// Saves each caller from wrapping its alternative twice; the hint is left out where there is no
// advice to give.
template <class Variant>
std::unexpected<IndexAddFailure> add_failure(Variant variant, std::optional<std::string> hint = std::nullopt) {
    return std::unexpected(IndexAddFailure{IndexAddError(std::move(variant)), std::move(hint)});
}

// A missing file means the directory is no index, an I/O error stays one, and the remaining case,
// unreadable JSON, also gets a hint on fixing the file.
IndexAddFailure from_read_error(IndexFileReadError error) {
    return std::visit(
        [](auto&& e) -> IndexAddFailure {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, IndexFileReadError::Missing>)
                return {IndexAddError(IndexAddError::NotAnIndex{std::move(e.error)})};
            else if constexpr (std::is_same_v<T, IndexFileReadError::Io>)
                return {IndexAddError(IndexAddError::Io{std::move(e.error)})};
            else
                return {IndexAddError(IndexAddError::InvalidJsonFile{std::move(e.path), std::move(e.error)}),
                        hint_fix_json()};
        },
        std::move(error.variant));
}

// A root that is not a directory is told apart from a directory without `index.json`: the first
// hints at creating an index, the second becomes NotAnIndex through from_read_error.
Step<IndexFileForUpdate<index::IndexJson>> open_index(std::string_view index_root) {
    auto is_dir = platform::fs::fs_is_dir(index_root);
    if (!is_dir) return add_failure(IndexAddError::Io{std::move(is_dir.error())});
    if (!*is_dir)
        return add_failure(IndexAddError::IndexRootNotFound{std::string(index_root)}, hint_create_index(index_root));
    auto index = open_index_json_for_update(platform::fs::join(index_root, index::kIndexJsonName));
    if (!index) return std::unexpected(from_read_error(std::move(index.error())));
    return std::move(*index);
}

// The archive with its project files as read and the checked version.
struct AddedArchive {
    std::string kpar_path; // absolute
    // Kept so that add_to_index can open the archive again for its size and digest.
    project::LocalKparProject project;
    // The raw forms are what write_version_dir serialises beside the archive, so they are kept
    // instead of the checked ones.
    model::InterchangeProjectInfoRaw info;
    model::InterchangeProjectMetadataRaw meta;
    // The parsed form, used for ordering and comparing; paths and listings take the text in
    // `info.version`.
    Version version;
};

Step<AddedArchive> read_archive(std::string_view kpar_path) {
    auto absolute = platform::fs::fs_absolute(kpar_path);
    if (!absolute) return add_failure(IndexAddError::Io{std::move(absolute.error())});
    auto project = open_local_kpar_guess_root(*absolute);
    if (!project) return add_failure(IndexAddError::ProjectRead{std::move(project.error())});
    auto opened = project->open_archive();
    if (!opened) return add_failure(IndexAddError::ProjectRead{std::move(opened.error())});
    const project::KparArchive& archive = (*opened)->archive;
    // An absent root and an empty one both pass; a project in a subdirectory of the archive is
    // refused.
    if (archive.root() && !archive.root()->empty())
        return add_failure(IndexAddError::ProjectNotAtRoot{*absolute, *archive.root()}, hint_rebuild_kpar(*absolute));

    // Two layers are unpacked here and for the metadata below: the outer one fails when reading
    // fails, the inner one is empty when the archive holds no such file.
    auto info = project::kpar_read_info_file(archive);
    if (!info) return add_failure(IndexAddError::ProjectRead{std::move(info.error())});
    if (!*info) return add_failure(IndexAddError::MissingInfo{*absolute});
    auto meta = project::kpar_read_meta_file(archive);
    if (!meta) return add_failure(IndexAddError::ProjectRead{std::move(meta.error())});
    if (!*meta) return add_failure(IndexAddError::MissingMeta{*absolute});

    // The info is converted because its parsed version is needed later, while the metadata is only
    // validated and the result dropped.
    auto checked_info = model::project_info_from_raw(**info);
    if (!checked_info) return add_failure(IndexAddError::InvalidProject{*absolute, std::move(checked_info.error())});
    if (auto checked_meta = model::validate_project_metadata(**meta); !checked_meta)
        return add_failure(IndexAddError::InvalidProject{*absolute, std::move(checked_meta.error())});
    // `1.2.0+5` is refused here, whereas a pre-release such as `1.2.0-rc.1` passes.
    if (!checked_info->version.build.empty())
        return add_failure(IndexAddError::VersionHasBuildMetadata{checked_info->version, *absolute},
                           hint_drop_build_metadata(checked_info->version));
    return AddedArchive{std::move(*absolute), std::move(*project), std::move(**info), std::move(**meta),
                        std::move(checked_info->version)};
}

// Whether the project had to be appended to `index.json`.
Step<bool> register_project(index::IndexJson& index, const std::string& iri) {
    // The whole list is scanned rather than stopping at the first match, so an IRI listed twice is
    // refused instead of one entry being picked silently.
    std::size_t matches = 0;
    const index::IndexProject* found = nullptr;
    for (const auto& project : index.projects) {
        if (project.iri != iri) continue;
        ++matches;
        found = &project;
    }
    if (matches > 1) return add_failure(IndexAddError::DuplicateProject{iri});
    if (found != nullptr && found->status == index::ProjectStatus::Removed)
        return add_failure(IndexAddError::ProjectRemoved{iri});
    // False tells add_to_index that `index.json` needs no rewrite.
    if (found != nullptr) return false;
    // Changes only the content in memory; `index.json` is written at the very end of add_to_index,
    // once `versions.json` has been written.
    index.projects.push_back(index::IndexProject{iri, index::ProjectStatus::Available});
    return true;
}

// Sorts the entries highest version first (stably, build metadata as the last tie-break) and
// returns where `version` belongs, refusing a version that is listed already in any status.
Step<std::size_t> insertion_position(index::VersionsJson& versions, const std::string& versions_path,
                                     const std::string& iri, const Version& version) {
    // Pairs each entry with its parsed version so that sorting compares versions, not text: as
    // text "1.10.0" would sort below "1.9.0".
    std::vector<std::pair<Version, index::VersionEntry>> parsed;
    parsed.reserve(versions.versions.size());
    for (auto& entry : versions.versions) {
        auto v = Version::parse(entry.version);
        if (!v)
            return add_failure(
                IndexAddError::InvalidExistingVersion{entry.version, versions_path, std::move(v.error())});
        // The entry is moved out, so a later parse failure leaves `versions` partly emptied. That
        // is harmless only because the caller stops there and does not write it.
        parsed.emplace_back(std::move(*v), std::move(entry));
    }
    const auto higher = [](const auto& a, const auto& b) { return a.first > b.first; };
    std::stable_sort(parsed.begin(), parsed.end(), higher);
    // Refilled in sorted order, so an index into `parsed` is also an index into the list. From
    // here on only the versions in `parsed` may be used, as its entries have been moved away.
    versions.versions.clear();
    for (auto& [v, entry] : parsed)
        versions.versions.push_back(std::move(entry));

    const auto& entries = versions.versions;
    // Sorting has put equal versions side by side, so comparing neighbours finds a version listed
    // twice.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].version == entries[i - 1].version)
            return add_failure(IndexAddError::DuplicateVersion{entries[i].version, versions_path});
    }
    // Finds the first entry that is not higher, which needs the descending order made above. With
    // 3.0.0, 2.1.0 and 1.0.0 listed, 2.0.0 gets position 2, just before 1.0.0, and 0.9.0 gets
    // position 3, the end.
    const auto at =
        std::partition_point(parsed.begin(), parsed.end(), [&](const auto& p) { return p.first > version; });
    const auto position = static_cast<std::size_t>(at - parsed.begin());
    if (at == parsed.end() || at->first != version) return position;
    // Yanked and removed versions are refused as well as available ones, so a version number once
    // listed cannot be given to another archive.
    switch (entries[position].status) {
    case index::VersionStatus::Available: return add_failure(IndexAddError::VersionAlreadyExists{iri, version});
    case index::VersionStatus::Yanked: return add_failure(IndexAddError::VersionYanked{iri, version});
    case index::VersionStatus::Removed: return add_failure(IndexAddError::VersionRemoved{iri, version});
    }
    throw platform::InternalError("unknown version status");
}

// The held file's bytes; nothing when it does not exist.
std::expected<std::optional<std::string>, FsIoError> read_held_file(const platform::fs::HeldEntry& entry,
                                                                    const std::string& path) {
    auto file = entry.dir.open_file(entry.name, O_RDONLY);
    // Only "no such file" counts as absence; any other failure to open is an error. An existing
    // empty file gives an empty string, which restore_versions_json writes back instead of
    // deleting the file.
    if (!file && file.error().error().raw_os_error() == ENOENT) return std::nullopt;
    if (!file) return std::unexpected(std::move(file.error()));
    auto text = file->read_to_end(model::project_file_limit());
    if (!text) return std::unexpected(FsIoError(FsIoError::Kind::ReadFile, path, text.error()));
    return std::move(*text);
}

// Puts `versions.json` back as it was before this run: its old bytes, or no file.
std::expected<void, FsIoError> restore_versions_json(const IndexAddTargets& targets,
                                                     const std::optional<std::string>& original) {
    if (original) return write_held_index_file(targets.versions_json, targets.versions_json_path, *original);
    auto removed = targets.versions_json.dir.remove_file(targets.versions_json.name);
    // The file may not be there if the failed write never made it, and its absence is the state
    // wanted.
    if (!removed && removed.error().error().raw_os_error() != ENOENT) return removed;
    return {};
}

// Removes the version directory this run made, after `failure`.
IndexAddFailure remove_version_dir(const platform::fs::HeldDir& project_dir, const std::string& version,
                                   FsIoError failure) {
    // When the removal fails too, both errors are reported, since the directory may still be there
    // and block adding the same version again.
    if (auto removed = project_dir.remove_tree(version); !removed)
        return {IndexAddError(IndexAddError::IoWithCleanupFailure{std::move(failure), std::move(removed.error())})};
    return {IndexAddError(IndexAddError::IoWithCleanupSuccess{std::move(failure)})};
}

// Makes the version directory in the held project folder and writes its files; on a failure
// the directory goes again, so that the same version can be added once the cause is fixed.
Step<void> write_version_dir(const platform::fs::HeldDir& project_dir, const std::string& version,
                             const AddedArchive& archive) {
    // No cleanup on this failure: a directory that could not be made may already have existed, and
    // then it is not this run's to remove.
    if (auto created = project_dir.make_dir(version); !created)
        return add_failure(IndexAddError::Io{std::move(created.error())});
    auto version_dir = project_dir.open_dir_beneath(version);
    // A failure to open the new directory is carried in `done` like a failed copy, so it reaches
    // the same cleanup. Each later file is written only if the steps before it succeeded.
    auto done = version_dir ? copy_into_held_dir(archive.kpar_path, *version_dir, index::kKparName)
                            : std::expected<void, FsIoError>(std::unexpected(std::move(version_dir.error())));
    if (done) done = create_held_file(*version_dir, index::kProjectInfoName, model::to_pretty_json_string(archive.info));
    if (done) done = create_held_file(*version_dir, index::kProjectMetaName, model::to_pretty_json_string(archive.meta));
    if (!done) return std::unexpected(remove_version_dir(project_dir, version, std::move(done.error())));
    return {};
}

Step<void> add_to_index(const std::optional<std::string>& iri, std::string_view kpar_path, std::string_view index_root) {
    auto index = open_index(index_root);
    if (!index) return std::unexpected(std::move(index.error()));
    auto archive = read_archive(kpar_path);
    if (!archive) return std::unexpected(std::move(archive.error()));

    auto identity = index_add_identity(iri, archive->info.publisher, archive->info.name, archive->kpar_path);
    if (!identity) return std::unexpected(std::move(identity.error()));
    // The canonical text is the key compared and stored in `index.json`; the folder path is
    // derived from the identity itself.
    const std::string project_iri = canonical_iri_text(*identity);
    auto appended = register_project(index->content, project_iri);
    if (!appended) return std::unexpected(std::move(appended.error()));
    auto targets = hold_index_add_targets(index_root, index_project_path(*identity));
    if (!targets) return add_failure(IndexAddError::Io{std::move(targets.error())});
    // Read before the file is opened for update, so that a rollback has the state from before this
    // run, including whether the file existed.
    auto original_versions = read_held_file(targets->versions_json, targets->versions_json_path);
    if (!original_versions) return add_failure(IndexAddError::Io{std::move(original_versions.error())});

    auto versions = open_versions_json_for_update(targets->versions_json_path);
    if (!versions) return std::unexpected(from_read_error(std::move(versions.error())));
    auto position = insertion_position(versions->content, versions->path, project_iri, archive->version);
    if (!position) return std::unexpected(std::move(position.error()));

    // The size and digest in the new entry come from the opened archive, so they are fetched here
    // rather than carried along from read_archive.
    auto opened = archive->project.open_archive();
    if (!opened) return add_failure(IndexAddError::ProjectRead{std::move(opened.error())});
    index::VersionEntry entry{archive->info.version, archive->info.usage, (*opened)->kpar_size,
                              "sha256:" + (*opened)->kpar_digest, index::VersionStatus::Available};
    auto& entries = versions->content.versions;
    // The position still holds because insertion_position left the list sorted and nothing has
    // changed it since.
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(*position), std::move(entry));
    // Serialised before the version directory is made, so the text to be listed is ready before
    // that directory needs any cleanup.
    const std::string versions_text = index::serialize_versions_json(versions->content);

    platform::log::log_progress(log_targets::index_add, "Adding",
                                fmt::format("{} version {}", project_iri, archive->info.version));
    // A strictly parsed version is one path component; anything else is a fault of the parser.
    if (!index::is_safe_version_component(archive->info.version))
        throw platform::InternalError("BUG: a parsed version names more than one directory");
    const std::string& version = archive->info.version;
    // The files go in before the version is listed, so `versions.json` does not name a version
    // whose directory is still incomplete. A failure here needs no restore, as no listing has been
    // written yet.
    if (auto written = write_version_dir(targets->project_dir, version, *archive); !written) return written;

    auto listed = write_held_index_file(targets->versions_json, targets->versions_json_path, versions_text);
    // Runs only after `versions.json` was written, and only for a project that register_project
    // appended; otherwise `index.json` is left alone.
    if (listed && *appended)
        listed = write_held_index_file(targets->index_json, targets->index_json_path,
                                       index::serialize_index_json(index->content));
    if (!listed) {
        // The listing is restored before the directory is removed. If the restore fails, the
        // directory stays, because `versions.json` may still name the version.
        if (auto restored = restore_versions_json(*targets, *original_versions); !restored)
            return std::unexpected(IndexAddFailure{IndexAddError(
                IndexAddError::IoWithCleanupFailure{std::move(listed.error()), std::move(restored.error())})});
        return std::unexpected(remove_version_dir(targets->project_dir, version, std::move(listed.error())));
    }
    return {};
}

} // namespace

// Splits the internal failure into the shared IndexError form: the specific error is wrapped by
// make_error and the hint travels beside it.
std::expected<void, IndexError> index_add(const std::optional<std::string>& iri, std::string_view kpar_path,
                                                     std::string_view index_root) {
    auto added = add_to_index(iri, kpar_path, index_root);
    if (added) return {};
    return std::unexpected(IndexError(platform::make_error<IndexAddError>(std::move(added.error().error)),
                                             std::move(added.error().hint)));
}

} // namespace bundra::operations
