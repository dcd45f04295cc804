#pragma once

#include "core/env/project_dir_writer.hpp"
#include "core/project/kpar_archive.hpp"

#include <string>
#include <vector>

namespace bundra::env {

// Copies the members of a large archive that hold `paths` (project-relative) into the directory
// of `writer`, split over a few threads that each read the archive through their own reader:
// every directory made first, once, then each member read with positioned reads and written
// with one `write`. Only where nothing stands out: every path safe, every member present,
// readable as recorded, and all of them within what the archive may still unpack. True when it
// copied them all; false when it did not try, or a member failed (some files may be written
// then): the caller copies them one at a time, which reports the failure as it always has.
bool copy_archive_members_split(const project::KparArchive& archive, ProjectDirWriter& writer,
                                const std::vector<std::string>& paths);

} // namespace bundra::env
