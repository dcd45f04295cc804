/*
 * Joins root and file name, adding a slash only where needed: `a` and `a/` both give `a/x`, an
 * empty root gives `x`.
 */
#include "core/model/archive_entry_reader.hpp"

namespace bundra::model {

std::string archive_entry_name(std::optional<std::string_view> project_root, std::string_view file_name) {
    std::string name(project_root.value_or(""));
    if (!name.empty() && name.back() != '/') name.push_back('/');
    name.append(file_name);
    return name;
}

} // namespace bundra::model
