/*
 * Builds the paths of a project's record files by text alone.
 */
#include "core/model/project_file_path.hpp"

namespace bundra::model {

std::string project_file_path(std::string_view dir, std::string_view file_name) {
    std::string path(dir);
    // An empty directory must get no slash: `.project.json` would become `/.project.json`, a file
    // in the root directory.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(file_name);
    return path;
}

std::string project_info_path(std::string_view dir) { return project_file_path(dir, kProjectInfoFileName); }

std::string project_meta_path(std::string_view dir) { return project_file_path(dir, kProjectMetaFileName); }

} // namespace bundra::model
