#pragma once

#include "core/lock/lock.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"

#include <string>
#include <vector>

namespace bundra::lock {

// A project's records as read: its information as written and as checked, and its metadata.
struct ProjectRecords {
    const model::InterchangeProjectInfoRaw& raw_info;
    const model::InterchangeProjectInfo& info;
    const model::InterchangeProjectMetadataRaw& meta;
};

// The lock entry of a project as its records were read: publisher, name and version as written,
// the metadata index's symbols in its order, and one identifier per usage of the checked
// information (a path usage by its publisher and name, never its path). Version constraints are
// not recorded; the caller brings the identifiers and sources.
Project lock_entry_from_records(const ProjectRecords& records, std::vector<std::string> identifiers,
                                std::vector<Source> sources);

} // namespace bundra::lock
