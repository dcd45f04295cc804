#include "core/project/project_path_error.hpp"

namespace bundra::project {

// The project model prints these refusals already; one wording for both.
std::string ProjectPathError::message() const {
    return std::visit([](const auto& refusal) { return model::ProjectError(refusal).message(); }, variant_);
}

} // namespace bundra::project
