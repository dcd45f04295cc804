#pragma once

#include "core/project/archive_limits.hpp"
#include "core/project/kpar_download_file.hpp"
#include "core/project/local_kpar_error.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/zip/zip_reader.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::project {

// Where a project lies inside its archive.
struct KparRoot {
    enum class Form { Top, Dir, Find };
    Form form = Form::Find;
    std::string dir{}; // for Dir only

    static KparRoot top() { return {Form::Top, {}}; }
    static KparRoot in_dir(std::string dir) { return {Form::Dir, std::move(dir)}; }
    static KparRoot find() { return {Form::Find, {}}; }
};

// An archive ready to be read: its file (opened once, at the first read, and kept open with its
// central directory while the value lives), the project root inside it, and a private
// directory for extracted members, removed with the value, made when a member is first extracted
// unless one was given (an install streams its members and makes none).
class KparArchive {
public:
    KparArchive(std::string archive_path, std::optional<std::string> root, platform::fs::TempDir temp_dir,
                ArchiveLimits limits = {}, std::optional<platform::zip::ZipReader> zip = std::nullopt);
    // An archive on disk whose directory for extracted members is made in `temp_parent`.
    KparArchive(std::string archive_path, std::optional<std::string> root, std::string temp_parent,
                ArchiveLimits limits = {}, std::optional<platform::zip::ZipReader> zip = std::nullopt);
    // A downloaded archive, its file removed with the value; the directory for extracted members
    // is made in `temp_parent`.
    KparArchive(KparDownloadFile file, std::optional<std::string> root, std::string temp_parent,
                ArchiveLimits limits = {}, std::optional<platform::zip::ZipReader> zip = std::nullopt);

    const std::string& archive_path() const { return archive_path_; }
    // Absent for a project at the archive's top level.
    const std::optional<std::string>& root() const { return root_; }
    // The directory for extracted members; empty while it is not made.
    const std::string& temp_dir() const;
    // The same, made first where it is not yet.
    std::expected<const std::string*, LocalKparError> extraction_dir() const;

    // The member holding the project-relative path: joined under the root, unless the path is
    // absolute.
    std::string member_name(std::string_view project_path) const;

    const ArchiveLimits& limits() const { return limits_; }
    // What may still be extracted before the archive's total reaches its limit.
    std::uint64_t unpacked_budget() const { return limits_.unpacked_bytes - unpacked_; }
    // Counts bytes unpacked from the archive (reads leave the value as it is, hence const).
    void count_unpacked(std::uint64_t bytes) const { unpacked_ += bytes; }

    // The archive read as a zip archive, opened on first use; reading members moves its
    // position, so the reader is shared by the value's reads, one at a time.
    std::expected<platform::zip::ZipReader*, LocalKparError> zip() const;

private:
    std::optional<KparDownloadFile> own_file_;
    std::string archive_path_;
    std::optional<std::string> root_;
    mutable std::optional<platform::fs::TempDir> temp_dir_;
    std::string temp_parent_;
    ArchiveLimits limits_;
    mutable std::uint64_t unpacked_ = 0;
    mutable std::optional<platform::zip::ZipReader> zip_;
};

// Takes over `temp_dir` for an archive already on disk; on failure the directory is removed.
std::expected<KparArchive, LocalKparError> open_kpar_archive(platform::fs::TempDir temp_dir, std::string archive_path,
                                                             const KparRoot& root, ArchiveLimits limits = {});

// The same, its directory for extracted members made in `temp_parent` when first needed.
std::expected<KparArchive, LocalKparError> open_kpar_archive_in(std::string temp_parent, std::string archive_path,
                                                                const KparRoot& root, ArchiveLimits limits = {});

// Takes over a downloaded archive's file (closed); on failure the file is removed.
std::expected<KparArchive, LocalKparError> open_downloaded_kpar_archive(KparDownloadFile file, const KparRoot& root,
                                                                        ArchiveLimits limits = {});

// The directory of the first entry, in central-directory order, whose safe name ends in
// `.project.json`; empty for the top level.
std::expected<std::string, LocalKparError> kpar_find_project_root(const platform::zip::ZipReader& zip);

// Opens the archive file and reads it as a zip archive.
std::expected<platform::zip::ZipReader, LocalKparError> open_kpar_zip(const std::string& archive_path);

// The lowercase SHA-256 of the whole archive file.
std::expected<std::string, LocalKparError> kpar_archive_digest_hex(const KparArchive& archive);

} // namespace bundra::project
