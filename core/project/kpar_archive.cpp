/*
 * Opens project archives, finds the project's root inside them and maps project paths to member
 * names. Each opening function runs `locate_root` first and hands the result to a constructor,
 * along with the zip reader if the search had to open one. What is still absent then, the reader
 * or the extraction directory, is made by `zip()` or `extraction_dir()` on first use and kept in
 * mutable fields.
 */
#include "core/project/kpar_archive.hpp"

#include "core/project/file_digest.hpp"
#include "core/project/local_kpar_error.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/zip/entry_name.hpp"

namespace bundra::project {

using platform::fs::FsIoError;

namespace {

constexpr std::string_view project_info_file = ".project.json";

// An empty root has to become an absent one, or `member_name` would put a slash in front:
// `.project.json` would turn into `/.project.json`.
std::optional<std::string> root_or_none(std::string root) {
    if (root.empty()) return std::nullopt;
    return root;
}

} // namespace

// `temp_parent_` stays empty here; `extraction_dir` reads it only when no directory is held.
KparArchive::KparArchive(std::string archive_path, std::optional<std::string> root, platform::fs::TempDir temp_dir,
                         ArchiveLimits limits, std::optional<platform::zip::ZipReader> zip)
    : archive_path_(std::move(archive_path)), root_(std::move(root)), temp_dir_(std::move(temp_dir)), limits_(limits),
      zip_(std::move(zip)) {}

KparArchive::KparArchive(std::string archive_path, std::optional<std::string> root, std::string temp_parent,
                         ArchiveLimits limits, std::optional<platform::zip::ZipReader> zip)
    : archive_path_(std::move(archive_path)), root_(std::move(root)), temp_parent_(std::move(temp_parent)),
      limits_(limits), zip_(std::move(zip)) {}

// `own_file_` is declared before `archive_path_` and so is set first, which lets the path be read
// from it after `file` was moved away. Fields are destroyed in reverse order, so the zip reader
// goes before the file it reads. Keep `own_file_` first among the fields.
KparArchive::KparArchive(KparDownloadFile file, std::optional<std::string> root, std::string temp_parent,
                         ArchiveLimits limits, std::optional<platform::zip::ZipReader> zip)
    : own_file_(std::move(file)), archive_path_(own_file_->path()), root_(std::move(root)),
      temp_parent_(std::move(temp_parent)), limits_(limits), zip_(std::move(zip)) {}

const std::string& KparArchive::temp_dir() const {
    // The method returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string not_made;
    return temp_dir_ ? temp_dir_->path() : not_made;
}

// The pointer leads into this value and must not be used after the archive is moved or destroyed.
// A failed attempt leaves `temp_dir_` empty, so the next call tries again.
std::expected<const std::string*, LocalKparError> KparArchive::extraction_dir() const {
    if (!temp_dir_) {
        auto made = platform::fs::TempDir::create(temp_parent_);
        if (!made) return std::unexpected(LocalKparError::Io{made.error()});
        temp_dir_.emplace(std::move(*made));
    }
    return &temp_dir_->path();
}

// A failure to open is not remembered, so a later call tries again. The pointer is bound to this
// value, as in `extraction_dir`.
std::expected<platform::zip::ZipReader*, LocalKparError> KparArchive::zip() const {
    if (!zip_) {
        auto opened = open_kpar_zip(archive_path_);
        if (!opened) return std::unexpected(opened.error());
        zip_.emplace(std::move(*opened));
    }
    return &*zip_;
}

// With the root `pkg` or `pkg/`, `src/a.txt` gives `pkg/src/a.txt`, while `/src/a.txt` is returned
// as it is.
std::string KparArchive::member_name(std::string_view project_path) const {
    if (!root_ || project_path.starts_with('/')) return std::string(project_path);
    std::string name = *root_;
    if (!name.ends_with('/')) name.push_back('/');
    name.append(project_path);
    return name;
}

namespace {

// The project's root in the archive at `archive_path`, with the reader that found it when it
// had to be looked for: that reader serves the reads that follow.
struct LocatedRoot {
    std::optional<std::string> root;
    std::optional<platform::zip::ZipReader> zip;
};

// `Top` and `Dir` do not touch the archive, so a missing or damaged file shows up only at the
// first read. `Find` opens it here and fails at once.
std::expected<LocatedRoot, LocalKparError> locate_root(const std::string& archive_path, const KparRoot& root) {
    switch (root.form) {
    case KparRoot::Form::Top: return LocatedRoot{};
    case KparRoot::Form::Dir: return LocatedRoot{root_or_none(root.dir), std::nullopt};
    case KparRoot::Form::Find: break;
    }
    auto zip = open_kpar_zip(archive_path);
    if (!zip) return std::unexpected(zip.error());
    auto found = kpar_find_project_root(*zip);
    if (!found) return std::unexpected(found.error());
    return LocatedRoot{root_or_none(std::move(*found)), std::move(*zip)};
}

} // namespace

std::expected<KparArchive, LocalKparError> open_kpar_archive(platform::fs::TempDir temp_dir, std::string archive_path,
                                                             const KparRoot& root, ArchiveLimits limits) {
    // On failure `temp_dir` goes with this frame.
    auto located = locate_root(archive_path, root);
    if (!located) return std::unexpected(located.error());
    // `archive_path` may be moved only now, after `locate_root` has read it.
    return KparArchive(std::move(archive_path), std::move(located->root), std::move(temp_dir), limits,
                       std::move(located->zip));
}

std::expected<KparArchive, LocalKparError> open_kpar_archive_in(std::string temp_parent, std::string archive_path,
                                                                const KparRoot& root, ArchiveLimits limits) {
    auto located = locate_root(archive_path, root);
    if (!located) return std::unexpected(located.error());
    return KparArchive(std::move(archive_path), std::move(located->root), std::move(temp_parent), limits,
                       std::move(located->zip));
}

std::expected<KparArchive, LocalKparError> open_downloaded_kpar_archive(KparDownloadFile file, const KparRoot& root,
                                                                        ArchiveLimits limits) {
    // On failure `file` goes with this frame. Members extracted later go to the temporary area
    // the download was made for.
    auto located = locate_root(file.path(), root);
    if (!located) return std::unexpected(located.error());
    // Taken out before the call below, since the order in which arguments are evaluated is not
    // fixed and `file` might be moved from first.
    std::string temp_parent = file.temp_parent();
    return KparArchive(std::move(file), std::move(located->root), std::move(temp_parent), limits,
                       std::move(located->zip));
}

// The first match wins, even if a later entry lies nearer the top. Entries with unsafe names are
// passed over silently, but one whose metadata cannot be read ends the search with an error.
std::expected<std::string, LocalKparError> kpar_find_project_root(const platform::zip::ZipReader& zip) {
    for (std::size_t i = 0; i < zip.size(); ++i) {
        auto entry = zip.entry(i);
        if (!entry) return std::unexpected(LocalKparError::Zip{ZipArchiveError::FileMeta{entry.error()}});
        if (!platform::zip::is_safe_entry_name(entry->name)) continue;
        if (platform::fs::file_name(entry->name) != project_info_file) continue;
        const auto parent = platform::fs::parent(entry->name);
        if (!parent) return std::unexpected(LocalKparError::Zip{ZipArchiveError::InvalidPath{entry->name}});
        // `pkg/.project.json` gives `pkg`.
        return std::string(*parent);
    }
    return std::unexpected(LocalKparError::NotFound{std::string(project_info_file)});
}

std::expected<platform::zip::ZipReader, LocalKparError> open_kpar_zip(const std::string& archive_path) {
    auto file = platform::fs::fs_open_file(archive_path);
    if (!file) return std::unexpected(LocalKparError::Io{file.error()});
    // `release()` hands the descriptor over to the reader, so `file` no longer owns it when it
    // goes out of scope.
    auto zip = platform::zip::ZipReader::open_descriptor(file->release());
    if (!zip) return std::unexpected(LocalKparError::Zip{ZipArchiveError::ReadArchive{archive_path, zip.error()}});
    return std::move(*zip);
}

std::expected<std::string, LocalKparError> kpar_archive_digest_hex(const KparArchive& archive) {
    // Opened afresh and not read through `zip()`, so the hash starts at the first byte and the
    // shared reader keeps its position.
    auto file = platform::fs::fs_open_file(archive.archive_path());
    if (!file) return std::unexpected(LocalKparError::Io{file.error()});
    // The block size changes only the number of reads, not the digest.
    auto digest = file_sha256_hex(*file, 1024);
    if (!digest)
        return std::unexpected(
            LocalKparError::Io{FsIoError(FsIoError::Kind::ReadFile, archive.archive_path(), digest.error())});
    return std::move(*digest);
}

} // namespace bundra::project
