#pragma once

#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::fs {

// A private working directory `{prefix}` and six random characters, made inside a held
// directory and locked (`flock`) by this process for as long as the value lives; removed with
// everything in it when the value goes, unless published under its final name first. The lock is
// how a later process tells a stage left by a killed one (the kernel dropped its lock) from one
// still in use: see `remove_abandoned_stages`.
class StageDir {
public:
    // Fails as `MkTempDir` naming nothing, like a temporary directory; the caller names the place.
    static std::expected<StageDir, FsIoError> create(const HeldDir& parent, std::string_view prefix,
                                                     mode_t mode = 0700);

    StageDir(StageDir&& other) noexcept;
    StageDir& operator=(StageDir&& other) noexcept;
    StageDir(const StageDir&) = delete;
    StageDir& operator=(const StageDir&) = delete;
    ~StageDir();

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    // The stage itself, held: operations through it land in the stage, whatever its name becomes.
    const HeldDir& dir() const { return dir_; }

    // Renames the stage to `final_name` beside it, never over anything of that name (EEXIST), and
    // keeps it from then on. A failure leaves the stage as it was.
    std::expected<void, IoError> publish(std::string_view final_name);

private:
    StageDir(HeldDir parent, HeldDir dir, std::string name);
    void remove() noexcept;

    HeldDir parent_;
    HeldDir dir_; // opened for reading: the descriptor that carries the lock
    std::string name_;
    std::string path_;
    bool kept_ = false;
};

// Removes each directory in `parent` named `{prefix}` and six characters of a stage's name that no
// live process holds locked, with everything in it. Other entries (another name, a symbolic link,
// a file, a stage in use) stay; links inside a stage are removed, never followed. Best effort:
// what cannot be removed is left for the next time.
void remove_abandoned_stages(const HeldDir& parent, std::string_view prefix);

} // namespace platform::fs
