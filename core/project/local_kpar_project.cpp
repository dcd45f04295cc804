/*
 * Gives access to a project kept in one archive file, opening it at the first operation that needs
 * it. open_and_check hashes the file, opens it as an archive and compares it with what was
 * expected; open_archive keeps the result in opened_, from which later operations start. They pass
 * the kept archive to the member-reading functions, or use its stored size and digest for lock
 * entries and checksums. Fields that steer the opening must be set before that first operation,
 * because a kept archive is not opened or checked again.
 */
#include "core/project/local_kpar_project.hpp"

#include "core/project/file_digest.hpp"
#include "core/project/kpar_member_extraction.hpp"
#include "core/project/local_kpar_lock_path.hpp"

#include "platform/fs/fs_ops.hpp"

namespace bundra::project {

using platform::fs::FsIoError;

namespace {

struct FileSummary {
    std::uint64_t size = 0;
    std::string digest;
};

// Length, emptiness and digest of the archive file, in that order.
std::expected<FileSummary, LocalKparError> summarise_file(const std::string& path) {
    auto metadata = platform::fs::fs_metadata(path);
    if (!metadata) return std::unexpected(LocalKparError::Io{metadata.error()});
    // A file of length zero gets its own error here, before any attempt to hash it or read it as
    // an archive.
    if (metadata->size == 0) return std::unexpected(LocalKparError::EmptyKpar{path});
    auto file = platform::fs::fs_open_file(path);
    if (!file) return std::unexpected(LocalKparError::Io{file.error()});
    auto digest = file_sha256_hex(*file, kSourceBufferSize);
    // The digest failure is wrapped as a ReadFile error so that the message can be tied to this
    // path.
    if (!digest) return std::unexpected(LocalKparError::Io{FsIoError(FsIoError::Kind::ReadFile, path, digest.error())});
    return FileSummary{metadata->size, std::move(*digest)};
}

// Without an expectation everything passes. Size is compared first: with 100 expected and 90
// found, the result is SizeMismatch{path, 100, 90} and the digests are not looked at. Digests are
// compared as exact text, so letter case counts.
std::expected<void, LocalKparError> check_expected(const std::string& path, const FileSummary& summary,
                                                   const std::optional<ExpectedArchive>& expected) {
    if (!expected) return {};
    if (summary.size != expected->size)
        return std::unexpected(LocalKparError::SizeMismatch{path, expected->size, summary.size});
    if (summary.digest != expected->digest)
        return std::unexpected(LocalKparError::DigestMismatch{path, expected->digest, summary.digest});
    return {};
}

} // namespace

// nominal_path stays absent with this constructor, so lock_sources needs a workspace or project
// root in its context unless the field is set afterwards.
LocalKparProject::LocalKparProject(std::string archive_path, platform::fs::TempDir working_dir)
    : archive_path(std::move(archive_path)), working_dir_(std::move(working_dir)) {}

// Compares the publisher and then the name in `.project.json` with the expected ones. Without
// expected_name the file is not even read, and a set expected_publisher has no effect.
std::expected<void, LocalKparError> LocalKparProject::check_identity(const KparArchive& archive) const {
    if (!expected_name) return {};
    auto info = kpar_read_info_file(archive);
    if (!info) return std::unexpected(info.error());
    if (!*info) return std::unexpected(LocalKparError::MissingInfo{});
    // An absent expected publisher is itself compared: if the archive names "acme" and none was
    // expected, this is a PublisherMismatch.
    if (expected_publisher != (*info)->publisher)
        return std::unexpected(LocalKparError::PublisherMismatch{expected_publisher, (*info)->publisher});
    if (*expected_name != (*info)->name)
        return std::unexpected(LocalKparError::NameMismatch{*expected_name, (*info)->name});
    return {};
}

std::expected<LocalKparArchive, LocalKparError> LocalKparProject::open_and_check() const {
    auto summary = summarise_file(archive_path);
    if (!summary) return std::unexpected(summary.error());
    // Without a directory given, one is made where this thread's temporary directories go now,
    // and only when a member is extracted.
    std::optional<platform::fs::TempDir> temp_dir = std::exchange(working_dir_, std::nullopt);
    // The exchange above has emptied working_dir_, so a given directory serves one attempt; if
    // that attempt fails, the next one takes the second branch and uses the default temporary
    // parent.
    auto archive = temp_dir ? open_kpar_archive(std::move(*temp_dir), archive_path, root, limits)
                            : open_kpar_archive_in(platform::fs::default_temp_parent(), archive_path, root, limits);
    if (!archive) return std::unexpected(archive.error());
    // This runs after the opening, so a failure to open the archive is reported ahead of a size or
    // digest mismatch. The identity check comes last and thus reads `.project.json` only from a
    // file that met its expected size and digest.
    if (auto checked = check_expected(archive_path, *summary, expected_archive); !checked)
        return std::unexpected(checked.error());
    if (auto checked = check_identity(*archive); !checked) return std::unexpected(checked.error());
    return LocalKparArchive{std::move(*archive), std::move(summary->digest), summary->size};
}

// Returns a pointer into this object, which is valid only while the project stays alive and in
// place. After a success, changes to archive_path, root, limits or the expected values no longer
// matter.
std::expected<const LocalKparArchive*, LocalKparError> LocalKparProject::open_archive() const {
    if (!opened_) {
        auto opened = open_and_check();
        if (!opened) return std::unexpected(opened.error());
        opened_.emplace(std::move(*opened));
    }
    return &*opened_;
}

std::expected<model::ProjectFiles, LocalKparError> LocalKparProject::read_project() const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    return kpar_read_project_files((*opened)->archive);
}

std::expected<KparInfo, LocalKparError> LocalKparProject::read_info() const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    return kpar_read_info_file((*opened)->archive);
}

std::expected<KparMeta, LocalKparError> LocalKparProject::read_meta() const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    return kpar_read_meta_file((*opened)->archive);
}

std::expected<std::optional<std::string>, LocalKparError> LocalKparProject::read_version() const {
    return default_read_version(*this);
}

std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, LocalKparError>
LocalKparProject::read_usages() const {
    return default_read_usages(*this);
}

std::expected<platform::fs::File, LocalKparError> LocalKparProject::read_source(std::string_view path) const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    return kpar_open_source((*opened)->archive, path);
}

std::expected<void, LocalKparError> LocalKparProject::stream_source(std::string_view path,
                                                                   const MemberSink& sink) const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    return kpar_stream_source((*opened)->archive, path, sink);
}

// The archive is opened even when nominal_path is set, because the entry also needs its size and
// digest. Those are the values taken at the opening, while nominal_path is read afresh on each
// call.
std::expected<std::vector<Source>, LocalKparError> LocalKparProject::lock_sources(const LockContext& context) const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    auto kpar_path = local_kpar_lock_path(nominal_path, (*opened)->archive.archive_path(), context);
    if (!kpar_path) return std::unexpected(kpar_path.error());
    return std::vector<Source>{
        Source{Source::LocalKpar{std::move(*kpar_path), (*opened)->kpar_size, (*opened)->kpar_digest}}};
}

// Reuses the digest computed at the opening, so repeated calls do not hash the file again.
std::expected<std::optional<StoredChecksum>, LocalKparError> LocalKparProject::stored_checksum_hex() const {
    auto opened = open_archive();
    if (!opened) return std::unexpected(opened.error());
    return StoredChecksum::kpar((*opened)->kpar_digest);
}

std::expected<std::optional<std::string>, CanonicalizationError<LocalKparError>>
LocalKparProject::checksum_canonical_hex() const {
    return canonical_checksum_async(*this);
}

// Makes the directory at once, whereas a project built from a path alone leaves that until
// extraction. The archive itself is not touched here, so a wrong archive_path shows up at the
// first operation.
std::expected<LocalKparProject, FsIoError> fs_create_temp_dir(std::string archive_path) {
    auto dir = platform::fs::TempDir::create();
    if (!dir) return std::unexpected(dir.error());
    return LocalKparProject(std::move(archive_path), std::move(*dir));
}

} // namespace bundra::project
