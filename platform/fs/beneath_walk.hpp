#pragma once

#include "platform/fs/held_dir.hpp"

#include <expected>
#include <string_view>
#include <sys/types.h>

namespace platform::fs {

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
