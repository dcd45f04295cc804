#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform::fs {

// Writes a file through a temporary sibling that is renamed over the target on commit, so a
// reader never sees a half-written file and a failed write leaves the old one intact. The
// target's permission bits are kept, and a target this process may not write is refused as
// writing it in place would be (`WriteFile`, permission denied). Without commit, the temporary file is removed.
// Failures are reported as `WriteFile` with the target path. The temporary file, the write and
// the rename all happen relative to one held directory, the one that receives the file. The
// temporary is locked while it lives, so a sweep can tell one a killed writer left; opening a
// writer sweeps those of the same file (`remove_abandoned_temporaries`).
class AtomicFileWriter {
public:
    static std::expected<AtomicFileWriter, FsIoError> open(std::string_view target);
    // Writes the entry `name` of `dir`; `target` is the path failures name. An entry that is a
    // directory (or, for a caller that resolved it, a link) is refused before anything is made.
    static std::expected<AtomicFileWriter, FsIoError> open_in(HeldDir dir, std::string name, std::string target);

    AtomicFileWriter(AtomicFileWriter&& other) noexcept
        : dir_(std::move(other.dir_)), name_(std::move(other.name_)), target_(std::move(other.target_)),
          temp_(std::exchange(other.temp_, {})), file_(std::move(other.file_)), lock_(std::move(other.lock_)) {}
    AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
    ~AtomicFileWriter();

    std::expected<void, FsIoError> write(std::string_view bytes);
    // Flushes the file to the disk and renames it over the target.
    std::expected<void, FsIoError> commit();
    // Renames it over the target without flushing: for a file of a private directory that is put
    // in place as a whole later, with files that are not flushed either.
    std::expected<void, FsIoError> commit_unflushed();

private:
    // The temporary entry made beside the target, open for writing, and its lock.
    struct Temporary {
        std::string name;
        File file;
        File lock;
    };

    AtomicFileWriter(HeldDir dir, std::string name, std::string target, Temporary temp)
        : dir_(std::move(dir)), name_(std::move(name)), target_(std::move(target)), temp_(std::move(temp.name)),
          file_(std::move(temp.file)), lock_(std::move(temp.lock)) {}
    FsIoError fail(IoError error) const;
    std::expected<void, FsIoError> close_and_rename();

    HeldDir dir_;
    std::string name_;   // the entry written in `dir_`
    std::string target_; // the path failures name
    std::string temp_;   // the temporary entry in `dir_`, empty once renamed
    File file_;
    File lock_; // holds the temporary's lock until it is renamed or removed (`atomic_temporaries.hpp`)
};

// Replaces the whole content of `target` atomically.
std::expected<void, FsIoError> fs_write_atomic(std::string_view target, std::string_view bytes);

// `fs_write_atomic` for a user's file: a symbolic link at `target` stays a link and its target gets
// the content, when that target lies inside one of `allowed_roots`; otherwise nothing is written
// (see `follow_links_within`; `scope` names the roots in the refusal). The links are resolved from
// the held root and the file written relative to the directory they reach, so a name swapped for a
// link meanwhile cannot redirect the write. A target that is or leads to a directory is refused
// before anything is written. Failures name `target` as given.
std::expected<void, FsIoError> fs_write_atomic_through_links(std::string_view target, std::string_view bytes,
                                                             std::span<const std::string> allowed_roots,
                                                             std::string_view scope = "the project");

// Where a write of `target` through its links within `allowed_roots` lands, held (as above).
std::expected<HeldEntry, FsIoError> fs_hold_write_target(std::string_view target,
                                                         std::span<const std::string> allowed_roots,
                                                         std::string_view scope = "the project");

} // namespace platform::fs
