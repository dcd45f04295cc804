#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"
#include "platform/fs/link_roots.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// One name in a held directory, reached the way a project's own files are: what is there is
// opened relative to `from` without following a link; a symbolic link there is followed only to a
// place beneath one of the bounds' roots (walked from that root as `HeldDir` walks), and one
// leading anywhere else is refused, naming `shown` and where it leads, before anything is opened
// there. Failures name `shown`. The roots are asked for only when a link is found.

// The name being reached: `name` in `from`, which failures call `shown`.
struct NameInHeldDir {
    const HeldDir& from;
    std::string_view name;
    std::string shown;
};

// Where a link met there may lead: beneath one of `roots`, which a refusal calls `scope`.
struct LinkBounds {
    const LinkRootsOf& roots;
    std::string_view scope = "the project";
};

// The directory `at` names, held; with `make`, a missing one is made first. The refusal is a
// `WriteFile` failure.
std::expected<HeldDir, FsIoError> hold_dir_within_roots(NameInHeldDir at, const LinkBounds& bounds, bool make);

// The regular file `at` names, open for reading (a directory, a device or a pipe is refused as it
// is found, never read). The refusal is a `ReadFile` failure; a missing file is `NotFound`.
std::expected<File, FsIoError> open_file_within_roots(const NameInHeldDir& at, const LinkBounds& bounds);

} // namespace platform::fs
