#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/env_put_error.hpp"
#include "platform/fs/temp_dir.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bundra::env {

// A directory for a project's copy, `dir`, inside a private temporary directory removed with
// the value: in `parent` when given, else in the thread's temporary area (the environment's
// stage during a sync).
struct ProjectCopyDir {
    ProjectCopyDir(platform::fs::TempDir temp, std::string dir) : temp(std::move(temp)), dir(std::move(dir)) {}
    ProjectCopyDir(ProjectCopyDir&&) noexcept = default;
    ProjectCopyDir& operator=(ProjectCopyDir&&) noexcept = default;
    // A copy put in place leaves its temporary directory empty, removed in one call.
    ~ProjectCopyDir();

    platform::fs::TempDir temp;
    std::string dir;
    // The entry the copy's records make (its path and checksum left to its placement), read by
    // the thread that made the copy; none when it did not read them, or could not: they are
    // read in place then, where a failure is reported.
    std::optional<EnvProject> records{};
};
std::expected<ProjectCopyDir, EnvPutError> make_project_copy_dir(std::string_view parent = {});

// Reads the records of the copy in `copy_dir` into `copy_dir.records`, on the thread that made
// it, so that putting it in place need not read them again. Only usages by resource are read
// ahead (the others name their project by publisher and name, which may need the text services
// that only the coordinating thread opens).
void read_copied_records(ProjectCopyDir& copy_dir);

} // namespace bundra::env
