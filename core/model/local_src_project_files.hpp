#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::model {

// A project stored as a source directory. Whoever creates it sets the expectations that a read
// checks `.project.json` against; a value made without them checks nothing.
struct LocalSrcProject {
    std::string project_path{};
    std::optional<std::string> expected_name{};
    // Not checked when empty; otherwise the publisher must equal the inner value, an absent
    // inner value meaning that the file must name no publisher.
    std::optional<std::optional<std::string>> expected_publisher{};
};

// The two project files; an absent member means that the file does not exist.
using ProjectFiles = std::pair<std::optional<InterchangeProjectInfoRaw>, std::optional<InterchangeProjectMetadataRaw>>;

template <class T>
using ProjectResult = std::expected<T, ProjectError>;

// Where the links of a project's own files may lead, from the project's directory: the layer that
// knows workspaces passes `config::project_write_roots`, the roots its writes keep to.
using ProjectRootsOf = std::vector<std::string> (*)(std::string_view project_dir);

// The directory alone.
std::vector<std::string> project_dir_only(std::string_view project_dir);

// Reads `<dir>/.project.json`, checks it against the expectations, then reads
// `<dir>/.meta.json`. Neither record is validated. Each file is read as a write of it goes: a
// link in its name only while it leads into `roots_of(dir)` (asked for only then), and only to a
// regular file; a link leading elsewhere is refused before anything of its target is read.
ProjectResult<ProjectFiles> read_local_src_project(const LocalSrcProject& project,
                                                   ProjectRootsOf roots_of = project_dir_only);

ProjectResult<std::optional<InterchangeProjectInfoRaw>> local_project_read_info(const LocalSrcProject& project,
                                                                                ProjectRootsOf roots_of = project_dir_only);
// Absent when `.project.json` is absent; a file without usages gives an empty list.
ProjectResult<std::optional<std::vector<InterchangeProjectUsageRaw>>>
local_project_read_usages(const LocalSrcProject& project, ProjectRootsOf roots_of = project_dir_only);
ProjectResult<std::optional<std::string>> local_project_read_version(const LocalSrcProject& project,
                                                                     ProjectRootsOf roots_of = project_dir_only);

} // namespace bundra::model
