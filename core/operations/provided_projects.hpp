#pragma once

#include "core/lock/lock.hpp"
#include "core/model/project_contents.hpp"

#include <string>
#include <unordered_map>
#include <vector>

namespace bundra::operations {

// The projects the caller's tooling already provides, by IRI; each carries its version.
using ProvidedProjects = std::unordered_map<std::string, std::vector<model::ProjectContents>>;

// The projects the tooling provides: none with `--include-std`, else the embedded standard
// libraries under their IRIs. The command line adds no others.
ProvidedProjects provided_projects_table(bool include_std);

// The same table cut to the IRIs that `projects` use as identifiers, which are all a sync of
// that lock looks up: most locks name no standard library, and then nothing is read.
ProvidedProjects provided_projects_for_lock(bool include_std, const std::vector<lock::Project>& projects);

} // namespace bundra::operations
