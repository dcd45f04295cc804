/*
 * Reads usages or version from the information record of a project's contents, copying them so
 * that the caller's result does not depend on the contents' lifetime.
 */
#include "core/model/project_contents.hpp"

namespace bundra::model {

std::optional<std::vector<InterchangeProjectUsageRaw>> project_contents_read_usages(const ProjectContents& project) {
    if (!project.info) return std::nullopt;
    return project.info->usage;
}

std::optional<std::string> project_contents_read_version(const ProjectContents& project) {
    if (!project.info) return std::nullopt;
    return project.info->version;
}

} // namespace bundra::model
