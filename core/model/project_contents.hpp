#pragma once

#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bundra::model {

// What a project holds: its two records, each optional, and its source texts by
// project-relative path (possibly none). `project::MemoryProject` reads a project from one.
struct ProjectContents {
    std::optional<InterchangeProjectInfoRaw> info{};
    std::optional<InterchangeProjectMetadataRaw> meta{};
    std::map<std::string, std::string> files{};
};

// Absent exactly when the project holds no information record; never fails.
std::optional<std::vector<InterchangeProjectUsageRaw>> project_contents_read_usages(const ProjectContents& project);
std::optional<std::string> project_contents_read_version(const ProjectContents& project);

} // namespace bundra::model
