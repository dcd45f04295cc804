#pragma once

#include "core/project/canonical_checksum.hpp"
#include "core/project/kpar_archive.hpp"
#include "core/project/kpar_member_extraction.hpp"
#include "core/project/kpar_project_files.hpp"
#include "core/project/local_kpar_error.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/stored_checksum.hpp"

#include "platform/fs/file.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::project {

// The length and SHA-256 (lowercase hex) an archive file must have.
struct ExpectedArchive {
    std::uint64_t size = 0;
    std::string digest;
};

// An opened local archive: the readable archive with the file's digest and length.
struct LocalKparArchive {
    KparArchive archive;
    std::string kpar_digest;
    std::uint64_t kpar_size = 0;
};

// A project stored as a `.kpar` archive on the local file system, read without unpacking it.
// The first operation opens, hashes and checks the archive and keeps the result; a failed
// opening keeps nothing and the next operation starts again.
class LocalKparProject {
public:
    using Error = LocalKparError;

    std::string archive_path;
    ArchiveLimits limits{};
    // The path to record in the lockfile, verbatim.
    std::optional<std::string> nominal_path{};
    KparRoot root = KparRoot::find();
    std::optional<ExpectedArchive> expected_archive{};
    // Examined only when `expected_name` is present.
    std::optional<std::string> expected_publisher{};
    std::optional<std::string> expected_name{};

    explicit LocalKparProject(std::string archive_path, std::optional<std::string> nominal_path = std::nullopt)
        : archive_path(std::move(archive_path)), nominal_path(std::move(nominal_path)) {}
    // A project that extracts into `working_dir` (taken at the first opening).
    LocalKparProject(std::string archive_path, platform::fs::TempDir working_dir);

    std::expected<const LocalKparArchive*, LocalKparError> open_archive() const;
    // The archive as an earlier operation opened it; nullptr before that.
    const KparArchive* opened_kpar_archive() const { return opened_ ? &opened_->archive : nullptr; }

    std::expected<model::ProjectFiles, LocalKparError> read_project() const;
    std::expected<KparInfo, LocalKparError> read_info() const;
    std::expected<KparMeta, LocalKparError> read_meta() const;
    std::expected<std::optional<std::string>, LocalKparError> read_version() const;
    std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, LocalKparError> read_usages() const;
    std::expected<platform::fs::File, LocalKparError> read_source(std::string_view path) const;
    // The source's bytes straight from the archive, with nothing extracted on the way.
    std::expected<void, LocalKparError> stream_source(std::string_view path, const MemberSink& sink) const;
    std::expected<std::vector<Source>, LocalKparError> lock_sources(const LockContext& context) const;
    std::expected<std::optional<StoredChecksum>, LocalKparError> stored_checksum_hex() const;
    std::expected<std::optional<std::string>, CanonicalizationError<LocalKparError>> checksum_canonical_hex() const;

private:
    std::expected<LocalKparArchive, LocalKparError> open_and_check() const;
    std::expected<void, LocalKparError> check_identity(const KparArchive& archive) const;

    mutable std::optional<platform::fs::TempDir> working_dir_;
    mutable std::optional<LocalKparArchive> opened_;
};

// A new temporary directory (".tmp" and six random characters) as the working directory of an
// archive project for `archive_path`; removed with the project.
std::expected<LocalKparProject, platform::fs::FsIoError> fs_create_temp_dir(std::string archive_path);

} // namespace bundra::project
