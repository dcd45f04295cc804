#include "core/operations/init/init_error.hpp"

namespace bundra::operations {
namespace init_error_text {

std::string text_of(const InitError::Project& e) { return e.error.message(); }
template <class Failure>
std::string text_of(const Failure& e) {
    return model::field_parse_message(e);
}

} // namespace init_error_text

std::string InitError::message() const {
    return std::visit([](const auto& v) { return init_error_text::text_of(v); }, variant());
}

// Only `Project` has a cause: the one of the error it forwards.
const platform::Error* InitError::source() const {
    const auto* project = std::get_if<Project>(&variant());
    return project ? project->error.source() : nullptr;
}

} // namespace bundra::operations
