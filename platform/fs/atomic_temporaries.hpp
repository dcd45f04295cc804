#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/held_dir.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform::fs {

// The temporary files an atomic write of `name` makes beside it: `.{name}.tmp` and six letters or
// digits. The writer holds each locked (`flock`) until it is renamed or removed, so that a later
// process tells one a killed writer left (the kernel dropped its lock) from one still being
// written: see `remove_abandoned_temporaries`.
std::string atomic_temp_name(std::string_view name);
bool is_atomic_temp_name(std::string_view candidate, std::string_view name);

// The temporary's file, open for writing, and the descriptor that holds its lock.
struct LockedTemporary {
    File file;
    File lock;
};

// Makes the temporary `temp` in `dir` locked from the start: made unnamed, locked, then given its
// name, so that no sweep ever finds it unlocked. Nothing where that fails (no unnamed files on
// this file system, no `/proc`, `temp` taken): the caller makes it by name, which tells those apart.
std::optional<LockedTemporary> make_locked_temporary(const HeldDir& dir, const std::string& temp);

// Locks the temporary `temp` just made in `dir` and open as `file`, through a descriptor of its
// own (opened anew, for reading) that the caller keeps for as long as the temporary is in use. Nothing when the name no
// longer leads to that file (a sweep removed it meanwhile): the caller makes another. Where the
// file system takes no lock, the descriptor holds none.
std::optional<File> lock_atomic_temp(const HeldDir& dir, const std::string& temp, const File& file);

// Removes each regular file in `dir` named as a temporary of `name` that no live writer holds
// locked. Other entries (another name, a link, a directory, one in use) stay. Best effort: what
// cannot be removed is left for the next time.
void remove_abandoned_temporaries(const HeldDir& dir, std::string_view name);

} // namespace platform::fs
