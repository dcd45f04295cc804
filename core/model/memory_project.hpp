#pragma once

#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bundra::model {

// A project held in memory: its two records, each optional, and its source files by
// project-relative path (possibly none).
struct MemoryProject {
    std::optional<InterchangeProjectInfoRaw> info{};
    std::optional<InterchangeProjectMetadataRaw> meta{};
    std::map<std::string, std::string> files{};
};

// Absent exactly when the project holds no information record; never fails.
std::optional<std::vector<InterchangeProjectUsageRaw>> memory_project_read_usages(const MemoryProject& project);
std::optional<std::string> memory_project_read_version(const MemoryProject& project);

} // namespace bundra::model
