/*
 * Creates the two metadata files of a new project after checking its version and licence.
 * `init_local_src_project` makes the project object for a directory and passes it to
 * `init_project`, which does the checks and the writes. The order is fixed: checks, progress
 * message, info file, metadata file, with the first failure ending the run.
 */
#include "core/operations/init/init_project.hpp"

#include "core/model/project_metadata_conversion.hpp"
#include "core/operations/log_targets.hpp"
#include "core/project/project_record_writers.hpp"
#include "platform/log/progress.hpp"
#include "platform/semver/version.hpp"
#include "platform/spdx/expression.hpp"

#include <fmt/format.h>

namespace bundra::operations {

std::expected<void, InitError> init_project(std::string name, std::optional<std::string> publisher, std::string version,
                                            std::optional<std::string> license, const InitOptions& options,
                                            const model::LocalSrcProject& project) {
    if (!options.no_semver) {
        // The parsed version is used only for the check and then dropped; the file gets the text
        // as it was given.
        if (auto parsed = platform::semver::Version::parse(version); !parsed)
            return std::unexpected(InitError(model::SemVerParse{std::move(version), std::move(parsed.error())}));
    }
    // An absent licence is accepted with either setting, since there is no text to check.
    if (license && !options.no_spdx) {
        if (auto parsed = platform::spdx::Expression::parse(*license); !parsed)
            return std::unexpected(InitError(model::SPDXLicenseParse{std::move(*license), std::move(parsed.error())}));
    }
    // The message has to be built here, because `name` is moved into `info` just below.
    platform::log::log_progress(log_targets::init, "Creating", fmt::format("interchange project `{}`", name));

    model::InterchangeProjectInfoRaw info{
        .name = std::move(name),
        .publisher = std::move(publisher),
        .version = std::move(version),
        .license = std::move(license),
    };
    // With `false`, an existing file is an error and not replaced, so running this twice in one
    // directory fails here before the metadata file is touched.
    if (auto written = project::write_project_info_file(project.project_path, info, false); !written)
        return std::unexpected(InitError(InitError::Project{std::move(written.error())}));
    if (auto written = project::write_project_meta_file(project.project_path, model::new_project_metadata(), false);
        !written)
        return std::unexpected(InitError(InitError::Project{std::move(written.error())}));
    return {};
}

std::expected<project::LocalSrcProject, InitError>
init_local_src_project(std::string name, std::optional<std::string> publisher, std::string version,
                       std::optional<std::string> license, std::string directory) {
    auto project = project::LocalSrcProject::at(std::move(directory));
    auto created = init_project(std::move(name), std::move(publisher), std::move(version), std::move(license),
                                {.no_semver = false, .no_spdx = false}, project);
    // On failure the project object is dropped, but an info file that was already written stays in
    // the directory.
    if (!created) return std::unexpected(std::move(created.error()));
    return project;
}

} // namespace bundra::operations
