/*
 * Reads, checksums and creates files of a project kept as a source directory, and builds its
 * lockfile entry. The class methods are mostly thin, with the work in free functions that take the
 * project; these call back into it, as local_src_stored_checksum does with checksum_canonical_hex.
 * Errors from the model and file-system layers are rewrapped as ProjectError on the way out.
 */
#include "core/project/local_src_project.hpp"

#include "core/config/project_write_roots.hpp"
#include "core/model/local_src_absolute_path.hpp"
#include "core/model/project_checksum.hpp"
#include "core/project/relative_path_between.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::project {
namespace {

// Both opening and creating a source resolve their path here, so a path that is refused gives the
// same Path error in either case.
ProjectResult<std::string> absolute_path_of(const LocalSrcProject& project, std::string_view path) {
    auto absolute = model::local_src_absolute_path(project.project_path, path);
    if (!absolute) return std::unexpected(ProjectError(ProjectError::Path{std::move(absolute.error())}));
    return std::move(*absolute);
}

ProjectResult<std::string> checksum_for_lock(const LocalSrcProject& project) {
    // A known checksum is taken as given: the sources are neither read nor compared with it.
    if (project.known_checksum) return *project.known_checksum;
    auto stored = local_src_stored_checksum(project);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return std::move(stored->hex);
}

// A nominal path is used verbatim. Otherwise the workspace root takes precedence over the project
// root as the base, and having neither is thrown as an InternalError instead of being returned.
ProjectResult<std::string> src_path_for_lock(const LocalSrcProject& project, const LockContext& context) {
    if (project.nominal_path) return *project.nominal_path;
    const auto& base = context.workspace_root ? context.workspace_root : context.project_root;
    if (!base)
        throw platform::InternalError("`LocalSrcProject` without `nominal_path` does not have any project sources");
    auto relative = relative_path_between(project.project_path, *base);
    if (!relative)
        return std::unexpected(ProjectError(ProjectError::ImpossibleRelativePath{std::move(relative.error())}));
    return std::move(*relative);
}

} // namespace

ProjectResult<ProjectFiles> LocalSrcProject::read_project() const {
    auto files = model::read_local_src_project(*this, config::project_write_roots);
    if (!files) return std::unexpected(ProjectError(std::move(files.error())));
    return std::move(*files);
}

ProjectResult<platform::fs::File> LocalSrcProject::read_source(std::string_view path) const {
    return local_src_path_of(*this, path);
}

ProjectResult<std::vector<Source>> LocalSrcProject::lock_sources(const LockContext& context) const {
    return local_src_lock_sources(*this, context);
}

// Success may still hold an empty optional; local_src_stored_checksum is where that turns into an
// error.
ProjectResult<std::optional<std::string>> LocalSrcProject::checksum_canonical_hex() const {
    auto checksum = model::local_src_checksum_hex(*this, config::project_write_roots);
    if (!checksum) return std::unexpected(ProjectError(std::move(checksum.error())));
    return std::move(*checksum);
}

// Although the type allows an absent value, a success here holds a checksum, since a missing one
// has already become MissingInfoMeta.
ProjectResult<std::optional<StoredChecksum>> LocalSrcProject::stored_checksum_hex() const {
    auto stored = local_src_stored_checksum(*this);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return std::move(*stored);
}

ProjectResult<platform::fs::File> local_src_path_of(const LocalSrcProject& project, std::string_view path) {
    auto absolute = absolute_path_of(project, path);
    if (!absolute) return std::unexpected(std::move(absolute.error()));
    auto file = platform::fs::fs_open_file(*absolute);
    if (!file) return std::unexpected(ProjectError(ProjectError::Io{std::move(file.error())}));
    return std::move(*file);
}

ProjectResult<StoredChecksum> local_src_stored_checksum(const LocalSrcProject& project) {
    auto checksum = project.checksum_canonical_hex();
    if (!checksum) return std::unexpected(std::move(checksum.error()));
    // The outer test covers a failed computation, this one a computation that succeeded without
    // yielding a checksum.
    if (!*checksum) return std::unexpected(ProjectError(ProjectError::MissingInfoMeta{}));
    return StoredChecksum::project(std::move(**checksum));
}

// The checksum is settled before the path, so its failure is the one reported when both would
// fail. Without a known checksum this means computing it over the project, even if the path then
// cannot be made relative.
ProjectResult<std::vector<Source>> local_src_lock_sources(const LocalSrcProject& project, const LockContext& context) {
    auto checksum = checksum_for_lock(project);
    if (!checksum) return std::unexpected(std::move(checksum.error()));
    auto src_path = src_path_for_lock(project, context);
    if (!src_path) return std::unexpected(std::move(src_path.error()));
    return std::vector<Source>{Source{Source::LocalSrc{std::move(*src_path), std::move(*checksum)}}};
}

// Creates a source file and returns it with its absolute path, so the caller need not resolve the
// path again.
ProjectResult<std::pair<platform::fs::File, std::string>> local_src_create_source(const LocalSrcProject& project,
                                                                                  std::string_view path) {
    auto absolute = absolute_path_of(project, path);
    if (!absolute) return std::unexpected(std::move(absolute.error()));
    // Missing directories are made first, as the file's creation needs its parent: for
    // `/p/a/b.txt` that is `/p/a`. A path with no parent, or an empty one, has nothing to make.
    // Directories made here remain if creating the file then fails.
    if (const auto parent = platform::fs::parent(*absolute); parent && !parent->empty()) {
        if (auto made = platform::fs::fs_create_dir_all(*parent); !made)
            return std::unexpected(ProjectError(ProjectError::Io{std::move(made.error())}));
    }
    auto file = platform::fs::fs_create_file(*absolute);
    if (!file) return std::unexpected(ProjectError(ProjectError::Io{std::move(file.error())}));
    return std::pair(std::move(*file), std::move(*absolute));
}

} // namespace bundra::project
