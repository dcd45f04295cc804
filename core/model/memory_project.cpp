/*
 * Reads usages or version from the information record of an in-memory project as copies, so the
 * results stay valid after the project is gone.
 */
#include "core/model/memory_project.hpp"

namespace bundra::model {

std::optional<std::vector<InterchangeProjectUsageRaw>> memory_project_read_usages(const MemoryProject& project) {
    if (!project.info) return std::nullopt;
    return project.info->usage;
}

std::optional<std::string> memory_project_read_version(const MemoryProject& project) {
    if (!project.info) return std::nullopt;
    return project.info->version;
}

} // namespace bundra::model
