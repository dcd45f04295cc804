/*
 * Walks directory trees and appends the model files found to the caller's list. Both walks keep a
 * stack of directories still to read, look at each entry's type without following links, and hand
 * accepted files to the same helper. One walk takes the model files outside hidden entries; the
 * other lets a compiled glob choose directories and files. Files arrive in the order the system
 * lists them, and those added before a failure stay in the list.
 */
#include "modeler/common/model_source_walk.hpp"

#include "platform/error/io_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <dirent.h>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace quarve::common {
namespace {

using platform::IoError;
using SourceKind = ModelSourceError::Kind;

// The bare name serves the hidden and extension tests, the joined path the system calls.
struct Entry {
    std::string path;
    std::string name;
};

// The entries of one directory, without `.` and `..`.
std::expected<std::vector<Entry>, IoError> read_entries(const std::string& directory) {
    // The deleter closes the directory on every way out, including the error returns.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir) return std::unexpected(IoError::last_os_error());
    std::vector<Entry> entries;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It
    // has to be zero before each call, because the work in the loop body may change it.
    errno = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") entries.push_back({platform::fs::join(directory, name), std::string(name)});
        errno = 0;
    }
    if (errno != 0) return std::unexpected(IoError::last_os_error());
    return entries;
}

// Uses lstat, so a link is reported as a link and not as its target. Both walks rely on this to
// stay out of linked directories, which also keeps a link cycle from trapping them.
std::expected<struct stat, IoError> file_type(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(IoError::last_os_error());
    return st;
}

// The error carries the start of the walk as its path; the place that failed goes into the detail
// text.
ModelSourceError walk_failure(const std::string& root, const std::string& path, const IoError& error) {
    return ModelSourceError(SourceKind::WalkFailure, platform::text::to_utf8_lossy(root),
                            platform::text::to_utf8_lossy(path) + ": " + error.to_string());
}

// Adds a model file: a link as found, anything else by its canonical path.
SourceResult add_file(const std::string& path, bool is_link, std::vector<std::string>& files) {
    if (is_link) {
        files.push_back(path);
        return {};
    }
    auto canonical = platform::fs::fs_canonicalize_native(path);
    if (!canonical)
        return std::unexpected(ModelSourceError(SourceKind::PathCanonicalization, platform::text::to_utf8_lossy(path),
                                                canonical.error().error().to_string()));
    files.push_back(std::move(*canonical));
    return {};
}

} // namespace

// The comparison is case-sensitive, so `a.SYSML` is not a model file.
bool has_model_extension(std::string_view path) {
    const auto ext = platform::fs::extension(path);
    return ext && (*ext == "sysml" || *ext == "kerml");
}

SourceResult collect_model_files_in_dir(const std::string& directory, std::vector<std::string>& files) {
    // Used as a stack: the directory found last is read first. The start directory is not tested
    // for a leading dot, so a hidden one is walked when asked for directly.
    std::vector<std::string> pending{directory};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        auto entries = read_entries(current);
        // One unreadable directory fails the whole walk.
        if (!entries) return std::unexpected(walk_failure(directory, current, entries.error()));
        for (const auto& entry : *entries) {
            // Tested before the type lookup, so a hidden entry that cannot be examined does no
            // harm.
            if (entry.name.starts_with('.')) continue;
            auto st = file_type(entry.path);
            if (!st) return std::unexpected(walk_failure(directory, entry.path, st.error()));
            if (S_ISDIR(st->st_mode)) {
                pending.push_back(entry.path);
            } else if ((S_ISREG(st->st_mode) || S_ISLNK(st->st_mode)) && has_model_extension(entry.name)) {
                if (auto added = add_file(entry.path, S_ISLNK(st->st_mode), files); !added) return added;
            }
        }
    }
    return {};
}

// Has no rule of its own for hidden names; whether they count is left to the glob.
SourceResult collect_glob_matches(const CompiledGlob& glob, const std::string& canonical_root,
                                  std::vector<std::string>& files) {
    std::vector<std::string> pending{canonical_root};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        auto entries = read_entries(current);
        if (!entries)
            return std::unexpected(ModelSourceError(
                SourceKind::WalkFailure, platform::text::to_utf8_lossy(canonical_root), entries.error().to_string()));
        for (const auto& entry : *entries) {
            auto st = file_type(entry.path);
            if (!st)
                return std::unexpected(ModelSourceError(
                    SourceKind::FileTypeFailure, platform::text::to_utf8_lossy(entry.path), st.error().to_string()));
            if (S_ISDIR(st->st_mode)) {
                // A directory the glob refuses is never queued, so nothing below it is seen, even
                // a file that would match by itself.
                if (glob_entry_matches(glob, canonical_root, entry.path, true)) pending.push_back(entry.path);
            } else if (has_model_extension(entry.name) && glob_entry_matches(glob, canonical_root, entry.path, false)) {
                // Reached only with a model extension, so even a glob that matches everything
                // yields no other files.
                if (auto added = add_file(entry.path, S_ISLNK(st->st_mode), files); !added) return added;
            }
        }
    }
    return {};
}

} // namespace quarve::common
