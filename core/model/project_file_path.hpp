#pragma once

#include <string>
#include <string_view>

namespace bundra::model {

inline constexpr std::string_view kProjectInfoFileName = ".project.json";
inline constexpr std::string_view kProjectMetaFileName = ".meta.json";

// `dir` and `file_name` joined by one `/`, none when `dir` is empty or already ends with one.
std::string project_file_path(std::string_view dir, std::string_view file_name);

// `<dir>/.project.json`; the file system is not touched.
std::string project_info_path(std::string_view dir);
std::string project_meta_path(std::string_view dir);

} // namespace bundra::model
