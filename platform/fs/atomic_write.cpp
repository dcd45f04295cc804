/*
 * Replaces a file's content in one step: the bytes go to a locked temporary in the target's own
 * directory, which is then renamed over the target. `AtomicFileWriter` is opened, written any
 * number of times and committed once; dropped before that, it removes its temporary and leaves the
 * target alone. The `through_links` variant first resolves a symbolic link at the target, within
 * the allowed roots, to a held directory and name, and writes there. Failures are reported under
 * the path the caller gave.
 */
#include "platform/fs/atomic_write.hpp"

#include "platform/fs/atomic_temporaries.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

FsIoError atomic_write_failure(std::string_view target, IoError error) {
    return FsIoError(FsIoError::Kind::WriteFile, std::string(target), std::move(error));
}

// Keeps the I/O error but replaces the path, so the user reads the requested target and not a
// temporary's name.
FsIoError renamed(std::string_view target, const FsIoError& error) {
    return atomic_write_failure(target, error.error());
}

// The canonical place a link chain ends, for a refusal's text only.
std::string where_links_lead(std::string_view target) {
    // Every absolute path lies beneath "/", so the links are followed wherever they go. If they
    // cannot be resolved, the target itself is named.
    const std::string everywhere = "/";
    auto reached = follow_links_within(target, std::span(&everywhere, 1));
    return reached ? *reached : std::string(target);
}

FsIoError directory_refusal(std::string_view target, bool through_link) {
    if (!through_link) return atomic_write_failure(target, IoError::from_errno(EISDIR));
    return atomic_write_failure(target, IoError::with_message(ErrorKind::IsADirectory,
                                                       fmt::format("`{}` is a symbolic link to the directory `{}`",
                                                                   target, where_links_lead(target))));
}

// The links of `target` resolved from each root that holds its directory, widest first (the roots
// given are nested or apart); nothing when none holds the place the links reach.
std::optional<std::expected<HeldEntry, FsIoError>> hold_within_roots(const HeldDir& target_dir, std::string_view name,
                                                                     std::span<const std::string> roots) {
    // Roots are compared with where the held directory really is, not with the path as the caller
    // spelled it.
    const auto dir_location = target_dir.location();
    if (!dir_location) return std::nullopt;
    // Goes from the back of the span, so the caller's order decides which root is tried first.
    // Roots that cannot be opened or located are passed over.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        auto held_root = HeldDir::open(*root);
        if (!held_root) continue;
        const auto root_location = held_root->location();
        if (!root_location) continue;
        const auto below = strip_prefix(*dir_location, *root_location);
        if (!below) continue;
        // With the directory at /work/a/b, the root /work and the name f, the path looked up
        // beneath the root is a/b/f.
        auto entry = held_root->entry_beneath(join(*below, name));
        // EXDEV means that the links leave this root, so another may still hold them; any other
        // failure is final and goes to the caller.
        if (entry || entry.error().error().raw_os_error() != EXDEV) return entry;
    }
    return std::nullopt;
}


// The temporary `temp` made in `dir` and locked; nothing when the name is taken or a sweep removed
// it before it was locked (the caller picks another name).
std::expected<std::optional<LockedTemporary>, FsIoError> make_temporary(const HeldDir& dir, const std::string& temp) {
    // The preferred way, since the file is locked before it has a name. Nothing here may also mean
    // that the name is taken, which the exclusive creation below finds out.
    if (auto locked = make_locked_temporary(dir, temp)) return locked;
    // O_EXCL keeps this from opening a file or link that already has the name.
    auto file = dir.open_file(temp, O_WRONLY | O_CREAT | O_EXCL);
    if (!file) {
        if (file.error().error().raw_os_error() == EEXIST) return std::nullopt;
        return std::unexpected(std::move(file.error()));
    }
    // Between creation and this lock a sweep may have removed the file, hence the empty result.
    auto lock = lock_atomic_temp(dir, temp, *file);
    if (!lock) return std::nullopt;
    return LockedTemporary{std::move(*file), std::move(*lock)};
}
} // namespace

// A path without a final name is refused as a directory.
std::expected<AtomicFileWriter, FsIoError> AtomicFileWriter::open(std::string_view target) {
    auto dir = HeldDir::open(parent(target).value_or(""));
    if (!dir) return std::unexpected(atomic_write_failure(target, dir.error().error()));
    const auto name = file_name(target);
    if (!name) return std::unexpected(atomic_write_failure(target, IoError::from_errno(EISDIR)));
    return open_in(std::move(*dir), std::string(*name), std::string(target));
}

std::expected<AtomicFileWriter, FsIoError> AtomicFileWriter::open_in(HeldDir dir, std::string name,
                                                                     std::string target) {
    auto status = dir.status(name);
    if (!status) return std::unexpected(renamed(target, status.error()));
    // Refused before any temporary is made, since a rename cannot put a file in a directory's
    // place.
    if (*status && (*status)->is_dir()) return std::unexpected(atomic_write_failure(target, IoError::from_errno(EISDIR)));
    // The rename would replace a file this process may not write: it fails as writing it in place
    // would, and the file keeps its content.
    if (*status && (*status)->is_file() && ::faccessat(dir.fd(), name.c_str(), W_OK, AT_EACCESS) != 0)
        return std::unexpected(atomic_write_failure(target, IoError::last_os_error()));
    // What a writer of the same file left when it was killed goes now; a live writer's stays.
    remove_abandoned_temporaries(dir, name);
    // Each attempt draws a new random name; the limit keeps a directory where every try collides
    // from looping forever.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = atomic_temp_name(name);
        auto made = make_temporary(dir, temp);
        if (!made) return std::unexpected(renamed(target, made.error()));
        if (!*made) continue;
        // The rename brings in a new file, so the old one's permissions are copied first. `fchmod`
        // is not subject to the umask.
        if (*status && (*status)->is_file()) ::fchmod((*made)->file.fd(), (*status)->mode);
        return AtomicFileWriter(std::move(dir), std::move(name), std::move(target),
                                {std::move(temp), std::move((*made)->file), std::move((*made)->lock)});
    }
    return std::unexpected(atomic_write_failure(target, IoError::from_errno(EEXIST)));
}

AtomicFileWriter::~AtomicFileWriter() {
    // A non-empty name means that no rename succeeded, so this also cleans up after a failed
    // write, sync, close or rename.
    if (!temp_.empty()) (void)dir_.remove_file(temp_);
}

FsIoError AtomicFileWriter::fail(IoError error) const {
    return atomic_write_failure(target_, std::move(error));
}

// After a failure the temporary may hold only part of `bytes`, so the writer must be dropped and
// not committed.
std::expected<void, FsIoError> AtomicFileWriter::write(std::string_view bytes) {
    if (auto written = file_.write_all(bytes); !written) return std::unexpected(fail(written.error()));
    return {};
}

std::expected<void, FsIoError> AtomicFileWriter::commit() {
    // Flushed before the rename; otherwise a system crash could leave the target's name on a file
    // whose data never reached the disk.
    if (auto synced = file_.sync(); !synced) return std::unexpected(fail(synced.error()));
    return close_and_rename();
}

// Other processes still see either the old or the new content, but without the flush that is not
// assured after a system crash.
std::expected<void, FsIoError> AtomicFileWriter::commit_unflushed() { return close_and_rename(); }

std::expected<void, FsIoError> AtomicFileWriter::close_and_rename() {
    File closing = std::move(file_);
    // Closed by hand because a delayed write error may surface only here, while the target is
    // still untouched.
    if (::close(closing.release()) != 0) return std::unexpected(fail(IoError::last_os_error()));
    if (auto moved = dir_.rename(temp_, name_); !moved) return std::unexpected(fail(moved.error().error()));
    // The temporary's name now belongs to nobody, so the destructor must not remove it.
    temp_.clear();
    return {};
}

std::expected<void, FsIoError> fs_write_atomic(std::string_view target, std::string_view bytes) {
    auto writer = AtomicFileWriter::open(target);
    if (!writer) return std::unexpected(writer.error());
    if (auto written = writer->write(bytes); !written) return written;
    return writer->commit();
}

// Gives the directory and name where the write must happen. `allowed_roots` bounds only where a
// link at the final name leads; a plain or missing target is held without consulting them.
std::expected<HeldEntry, FsIoError> fs_hold_write_target(std::string_view target,
                                                         std::span<const std::string> allowed_roots,
                                                         std::string_view scope) {
    auto dir = HeldDir::open(parent(target).value_or(""));
    if (!dir) return std::unexpected(atomic_write_failure(target, dir.error().error()));
    const auto name = file_name(target);
    if (!name) return std::unexpected(directory_refusal(target, false));
    auto status = dir->status(*name);
    if (!status) return std::unexpected(renamed(target, status.error()));
    if (!*status || (*status)->type != Metadata::Type::Symlink) {
        if (*status && (*status)->is_dir()) return std::unexpected(directory_refusal(target, false));
        return HeldEntry{std::move(*dir), std::string(*name), false};
    }
    auto held = hold_within_roots(*dir, *name, allowed_roots);
    // The outer optional tells whether some root settled the matter, the inner result whether it
    // did so with an entry or an error.
    if (held && *held) return std::move(**held);
    if (held) {
        // An error without a number becomes 0, which matches no errno.
        const int code = held->error().error().raw_os_error().value_or(0);
        if (code == EISDIR) return std::unexpected(directory_refusal(target, true));
        return std::unexpected(renamed(target, held->error()));
    }
    // Outside every root: the refusal says where the links lead.
    auto refused = follow_links_within(target, allowed_roots, scope);
    if (!refused) return std::unexpected(std::move(refused.error()));
    // Reached when the path lookup succeeds although no held root led to the place. It is refused
    // all the same, as there is no held directory to write in.
    return std::unexpected(atomic_write_failure(
        target, IoError::with_message(ErrorKind::PermissionDenied,
                                      fmt::format("`{}` leads through symbolic links outside {}", target, scope))));
}

std::expected<void, FsIoError> fs_write_atomic_through_links(std::string_view target, std::string_view bytes,
                                                             std::span<const std::string> allowed_roots,
                                                             std::string_view scope) {
    auto entry = fs_hold_write_target(target, allowed_roots, scope);
    if (!entry) return std::unexpected(std::move(entry.error()));
    // The held directory and name lead to the links' end, so the rename leaves the link itself in
    // place; `target` serves only for error texts.
    auto writer = AtomicFileWriter::open_in(std::move(entry->dir), std::move(entry->name), std::string(target));
    if (!writer) return std::unexpected(writer.error());
    if (auto written = writer->write(bytes); !written) return written;
    return writer->commit();
}

} // namespace platform::fs
