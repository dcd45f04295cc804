#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::fs {

class HeldDir;

// Where a name beneath a held directory leads: the directory that holds its final entry, open,
// and that entry's name (one component, which may not exist yet and is never a symbolic link
// or a directory). `through_link` tells whether a link was followed on the way.
struct HeldEntry;

// An open directory whose descriptor anchors every later operation: what was checked is what is
// written, however the names above or beside it change meanwhile. The `*_beneath` operations
// resolve a relative path one component at a time from this directory, following symbolic links
// only while they stay below it (a `..` above it, an absolute link elsewhere, a link leading out
// fail with EXDEV; more than 40 links with ELOOP). The one-name operations take a single
// component and never follow a link in it. Errors name `path()` joined with the name given.
class HeldDir {
public:
    // Opens the directory at `path` as the caller gave it, links in it followed: the caller's
    // own choice of root.
    static std::expected<HeldDir, FsIoError> open(std::string_view path);

    HeldDir(HeldDir&&) noexcept = default;
    HeldDir& operator=(HeldDir&&) noexcept = default;

    int fd() const { return dir_.fd(); }
    const std::string& path() const { return path_; }
    // The directory's own canonical location, from the descriptor (nothing where unknown).
    std::optional<std::string> location() const;

    // A second handle on this directory.
    std::expected<HeldDir, FsIoError> duplicate() const;
    // The existing directory `relative` beneath this one (empty: a second handle on this one).
    std::expected<HeldDir, FsIoError> open_dir_beneath(std::string_view relative) const;
    // As `open_dir_beneath`, creating the missing directories along the way with `mode`.
    std::expected<HeldDir, FsIoError> make_dirs_beneath(std::string_view relative, mode_t mode = 0777) const;
    // The entry `relative` beneath this one for writing: links in every component followed while
    // they stay beneath; a path that ends at a directory fails with EISDIR.
    std::expected<HeldEntry, FsIoError> entry_beneath(std::string_view relative) const;

    // One-name operations.
    std::expected<File, FsIoError> open_file(std::string_view name, int flags, mode_t mode = 0666) const;
    std::expected<void, FsIoError> make_dir(std::string_view name, mode_t mode = 0777) const;
    std::expected<void, FsIoError> rename(std::string_view from, std::string_view to) const;
    std::expected<void, FsIoError> remove_file(std::string_view name) const;
    // Removes `name` and, for a directory, everything below it; links are removed, never followed.
    std::expected<void, FsIoError> remove_tree(std::string_view name) const;
    // The entry's own status (a link is reported as a link); nothing when it does not exist.
    std::expected<std::optional<Metadata>, FsIoError> status(std::string_view name) const;

private:
    HeldDir(File dir, std::string path) : dir_(std::move(dir)), path_(std::move(path)) {}
    friend class BeneathWalk;
    std::expected<void, FsIoError> remove_tree_at(std::string_view name, int depth) const;

    File dir_;
    std::string path_;
};

struct HeldEntry {
    HeldDir dir;
    std::string name;
    bool through_link = false;
};

// The resolution behind `HeldDir`'s `*_beneath` operations: a walk one component at a time, each
// directory opened with `O_NOFOLLOW` relative to the one before, each link's text spliced into the
// rest of the path. `..` is physical. The walk ends only inside the start directory (or fails with
// EXDEV), whatever the names it passed change into meanwhile.
// Failures are an errno value.
class BeneathWalk {
public:
    enum class Goal { Directory, MakeDirectories, Entry };

    static std::expected<HeldEntry, int> run(const HeldDir& start, std::string_view relative, Goal goal,
                                             mode_t mode = 0777);
    // A held directory from an open descriptor (the walk's own results).
    static HeldDir hold(File dir, std::string path);
};

} // namespace platform::fs
