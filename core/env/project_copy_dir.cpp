#include "core/env/project_copy_dir.hpp"

#include "core/env/env_entry_for_project.hpp"
#include "core/env/local_env_error.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <unistd.h>
#include <variant>

namespace bundra::env {
namespace {

std::unexpected<EnvPutError> copy_dir_failure(platform::fs::FsIoError error) {
    return std::unexpected(EnvPutError(
        EnvPutError::Write{platform::make_error<LocalEnvError>(LocalEnvError(LocalEnvError::Io{std::move(error)}))}));
}

} // namespace

ProjectCopyDir::~ProjectCopyDir() {
    // Anything left (a copy not placed, or the entry it replaced) goes with `temp`.
    if (!temp.path().empty() && ::rmdir(temp.path().c_str()) == 0) (void)temp.release();
}

void read_copied_records(ProjectCopyDir& copy_dir) {
    auto files = project::LocalSrcProject::at(copy_dir.dir).read_project();
    if (!files || !files->first) return;
    const auto by_resource = [](const model::InterchangeProjectUsageRaw& usage) {
        return std::holds_alternative<model::InterchangeProjectUsageRaw::Resource>(usage.form);
    };
    if (std::ranges::all_of(files->first->usage, by_resource))
        copy_dir.records = env_entry_of_info(std::move(*files->first));
}

std::expected<ProjectCopyDir, EnvPutError> make_project_copy_dir(std::string_view parent) {
    auto temp = platform::fs::TempDir::create(parent);
    if (!temp) return copy_dir_failure(std::move(temp.error()));
    // The copy becomes the entry's directory, so it is made with the usual mode rather than as
    // the private temporary directory itself.
    std::string dir = platform::fs::join(temp->path(), "project");
    if (auto made = platform::fs::fs_create_dir(dir); !made) return copy_dir_failure(std::move(made.error()));
    return ProjectCopyDir{std::move(*temp), std::move(dir)};
}

} // namespace bundra::env
