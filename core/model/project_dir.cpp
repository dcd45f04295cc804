/*
 * Recognizes a project directory by either of its two record files.
 */
#include "core/model/project_dir.hpp"

#include "platform/fs/path.hpp"

namespace bundra::model {

platform::fs::FsResult<bool> is_project_dir(std::string_view dir) {
    auto info = platform::fs::fs_is_file(platform::fs::join(dir, ".project.json"));
    // An error ends the search as a find does; `.meta.json` is tried only after a plain "no".
    if (!info || *info) return info;
    return platform::fs::fs_is_file(platform::fs::join(dir, ".meta.json"));
}

} // namespace bundra::model
