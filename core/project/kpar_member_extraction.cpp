#include "core/project/kpar_member_extraction.hpp"

#include "core/model/local_src_absolute_path.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace bundra::project {

using platform::IoError;
using platform::fs::FsIoError;

namespace {

// Removes the half-written copy unless the extraction completed.
class PartialFile {
public:
    explicit PartialFile(std::string path) : path_(std::move(path)) {}
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() {
        if (!kept_) std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

LocalKparError write_failure(const std::string& path, IoError error) {
    return LocalKparError::Io{FsIoError(FsIoError::Kind::WriteFile, path, std::move(error))};
}

// The refusal names the archive's limit rather than what was left of it when the member came.
platform::zip::ZipError unpacked_limit_passed(const KparArchive& archive, std::string_view member) {
    return platform::zip::ZipError(platform::zip::ZipError::Kind::TooLarge,
                                   fmt::format("`{}` takes the archive past its limit of {} unpacked bytes", member,
                                               archive.limits().unpacked_bytes));
}

std::expected<void, LocalKparError> confine(std::string_view project_path) {
    // The archive may hold entries outside the project root (`../x`, `/x`); a project path
    // reaches only the project's own members, by the rule a source directory applies.
    // Only the path's form is judged here: the directory it is joined to does not matter.
    if (auto confined = model::local_src_absolute_path("/", project_path); !confined)
        return std::unexpected(LocalKparError::Path{std::move(confined.error())});
    return {};
}

// The archive's reader and the member that holds the project path in it.
struct FoundMember {
    platform::zip::ZipReader* zip;
    std::string name;
    std::size_t index;
};

std::expected<FoundMember, LocalKparError> find_member(const KparArchive& archive, std::string_view project_path) {
    auto zip = archive.zip();
    if (!zip) return std::unexpected(zip.error());
    std::string name = archive.member_name(project_path);
    const auto index = (*zip)->find(name);
    if (!index)
        return std::unexpected(LocalKparError::Zip{ZipArchiveError::NamedFileMeta{
            std::move(name), platform::zip::ZipError(platform::zip::ZipError::Kind::FileNotFound)}});
    return FoundMember{*zip, std::move(name), *index};
}

std::expected<void, LocalKparError> stream_member(const KparArchive& archive, std::string_view project_path,
                                                  const MemberSink& sink) {
    auto found = find_member(archive, project_path);
    if (!found) return std::unexpected(found.error());
    const std::string& name = found->name;
    std::uint64_t unpacked = 0;
    auto streamed = found->zip->read(
        found->index,
        [&](std::string_view chunk) {
            unpacked += chunk.size();
            return sink(chunk);
        },
        archive.unpacked_budget());
    archive.count_unpacked(unpacked);
    if (!streamed && streamed.error().kind() == platform::zip::ZipError::Kind::TooLarge)
        return std::unexpected(LocalKparError::Zip{ZipArchiveError::FileMeta{unpacked_limit_passed(archive, name)}});
    // The reason (encrypted, corrupt) is the message.
    if (!streamed) return std::unexpected(LocalKparError::Zip{ZipArchiveError::FileMeta{streamed.error()}});
    return {};
}

std::expected<void, LocalKparError> extract_member(const KparArchive& archive, std::string_view project_path,
                                                   const std::string& target) {
    PartialFile partial(target + ".partial");
    auto out = platform::fs::fs_create_file(partial.path());
    if (!out)
        return std::unexpected(LocalKparError::Io{FsIoError(FsIoError::Kind::CreateFile, target, out.error().error())});
    std::optional<IoError> write_error;
    auto streamed = stream_member(archive, project_path, [&](std::string_view chunk) {
        if (auto written = out->write_all(chunk); !written) write_error = written.error();
        return !write_error;
    });
    if (write_error) return std::unexpected(write_failure(target, *write_error));
    if (!streamed) return streamed;
    *out = platform::fs::File();
    if (std::rename(partial.path().c_str(), target.c_str()) != 0)
        return std::unexpected(
            LocalKparError::Io{FsIoError(FsIoError::Kind::Move, partial.path(), target, IoError::last_os_error())});
    partial.keep();
    return {};
}

} // namespace

std::string kpar_extracted_member_path(const KparArchive& archive, std::string_view project_path) {
    return platform::fs::join(archive.temp_dir(), platform::crypto::sha256_hex(project_path));
}

std::expected<void, LocalKparError> kpar_stream_source(const KparArchive& archive, std::string_view project_path,
                                                       const MemberSink& sink) {
    if (auto confined = confine(project_path); !confined) return confined;
    return stream_member(archive, project_path, sink);
}

std::expected<platform::fs::File, LocalKparError> kpar_open_source(const KparArchive& archive,
                                                                   std::string_view project_path) {
    if (auto confined = confine(project_path); !confined) return std::unexpected(confined.error());
    // A member the archive lacks (a copy asks for a README that may not be there) fails before
    // any directory or file is made for it.
    if (auto found = find_member(archive, project_path); !found) return std::unexpected(found.error());
    if (auto dir = archive.extraction_dir(); !dir) return std::unexpected(dir.error());
    const std::string target = kpar_extracted_member_path(archive, project_path);
    auto present = platform::fs::fs_is_file(target);
    if (!present) return std::unexpected(LocalKparError::Io{present.error()});
    if (!*present) {
        if (auto extracted = extract_member(archive, project_path, target); !extracted)
            return std::unexpected(extracted.error());
    }
    auto file = platform::fs::fs_open_file(target);
    if (!file) return std::unexpected(LocalKparError::Io{file.error()});
    return std::move(*file);
}

} // namespace bundra::project
