#include "core/operations/provided_projects.hpp"

#include "core/model/stdlib_projects.hpp"

namespace bundra::operations {

ProvidedProjects provided_projects_table(bool include_std) {
    if (include_std) return {};
    return model::stdlib_projects();
}

} // namespace bundra::operations
