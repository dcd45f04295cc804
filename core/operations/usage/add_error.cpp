/*
 * Words each failure of adding a usage and finds its underlying cause. Both public methods visit
 * the held alternative and let overload resolution pick the helper, so an alternative without its
 * own text does not compile.
 */
#include "core/operations/usage/add_error.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace add_error_text {

using E = AddError;

std::string text_of(const E::Project& e) { return e.error.message(); }
std::string text_of(const E::Validation& e) { return e.error.message(); }
std::string text_of(const E::MissingInfo& e) { return fmt::format("missing project information: {}", e.reason); }
std::string text_of(const E::DuplicateIdentifier& e) {
    return fmt::format("`{}` is already declared as a {} usage;\nremove it before adding it as a {} usage",
                       e.identifier, e.existing, e.added);
}

const platform::Error* cause_of(const E::Project& e) { return e.error.source(); }
const platform::Error* cause_of(const E::Validation& e) { return e.error.source(); }
// Catches the alternatives that wrap no other error. The overloads above win for Project and
// Validation, as a non-template beats an equally good template.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace add_error_text

std::string AddError::message() const {
    return std::visit([](const auto& v) { return add_error_text::text_of(v); }, variant());
}

const platform::Error* AddError::source() const {
    return std::visit([](const auto& v) { return add_error_text::cause_of(v); }, variant());
}

} // namespace bundra::operations
