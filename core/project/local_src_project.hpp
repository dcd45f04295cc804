#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/project_error.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/source_reader.hpp"
#include "core/project/stored_checksum.hpp"
#include "platform/fs/file.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::project {

// A project stored as a plain directory, read synchronously with nothing cached: every operation
// sees the directory as it is now. Besides where it lies and what its `.project.json` must say,
// it may carry the path it was named by and a checksum already known for it (both from a
// lockfile source), which its lock sources report as they are.
struct LocalSrcProject : model::LocalSrcProject {
    using Error = ProjectError;

    std::optional<std::string> nominal_path{};
    std::optional<std::string> known_checksum{};

    static LocalSrcProject at(std::string dir) { return LocalSrcProject{{std::move(dir)}}; }

    ProjectResult<ProjectFiles> read_project() const;
    auto read_info() const { return default_read_info(*this); }
    auto read_meta() const { return default_read_meta(*this); }
    auto read_version() const { return default_read_version(*this); }
    auto read_usages() const { return default_read_usages(*this); }
    // Any file under the directory, listed in the metadata or not.
    ProjectResult<platform::fs::File> read_source(std::string_view path) const;
    ProjectResult<std::vector<Source>> lock_sources(const LockContext& context) const;
    ProjectResult<std::optional<std::string>> checksum_canonical_hex() const;
    ProjectResult<std::optional<StoredChecksum>> stored_checksum_hex() const;
};

// Opens `path` (project-relative) for reading after confining it to the directory.
ProjectResult<platform::fs::File> local_src_path_of(const LocalSrcProject& project, std::string_view path);

// The canonical checksum of the directory as it is now; the carried checksum is not consulted.
ProjectResult<StoredChecksum> local_src_stored_checksum(const LocalSrcProject& project);

// One `LocalSrc` source: the carried checksum or the computed one, then the nominal path or the
// directory relative to the workspace root (else the project root).
ProjectResult<std::vector<Source>> local_src_lock_sources(const LocalSrcProject& project, const LockContext& context);

// Creates (or truncates) the file at `path` inside the directory, with its missing parent
// directories, and answers it with its host path.
ProjectResult<std::pair<platform::fs::File, std::string>> local_src_create_source(const LocalSrcProject& project,
                                                                                  std::string_view path);

// Fills the file at `path` with every byte of `reader`. A failure part-way leaves what was
// written; it reports the destination.
template <SourceReader R>
ProjectResult<void> local_src_write_source(const LocalSrcProject& project, std::string_view path, R& reader) {
    auto created = local_src_create_source(project, path);
    if (!created) return std::unexpected(std::move(created.error()));
    auto& [file, host_path] = *created;
    if (auto copied = copy_source(reader, file); !copied)
        return std::unexpected(ProjectError(ProjectError::Io{
            platform::fs::FsIoError(platform::fs::FsIoError::Kind::WriteFile, host_path, copied.error())}));
    file.start_writeback();
    return {};
}

} // namespace bundra::project
