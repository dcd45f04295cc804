/*
 * Supplies the message and the cause of a usage constraint error. `message` visits the stored
 * variant and overload resolution picks one `text_of` for the alternative held, so a new
 * alternative needs its own overload before this compiles.
 */
#include "core/model/usage_constraint_edit.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace usage_constraint_error_text {

using E = UsageConstraintError;

std::string text_of(const E::InvalidConstraint& e) {
    return fmt::format("`{}` is not a valid version requirement", e.constraint);
}
std::string text_of(const E::MalformedUsage& e) { return e.source.message(); }
std::string text_of(const E::NotAnObject&) { return "`.project.json` is not a JSON object"; }
std::string text_of(const E::UsageNotAnArray&) { return "`usage` is present in `.project.json` but is not an array"; }
std::string text_of(const E::Ambiguous& e) {
    return fmt::format("`{}` is declared {} times in `.project.json`; refusing to guess", e.resource, e.count);
}
std::string text_of(const E::UsageCannotHoldConstraint& e) {
    return fmt::format("`{}` is declared as a {} usage, which carries no\nversion constraint: it always resolves to "
                       "the single version found there",
                       e.identifier, e.kind);
}

} // namespace usage_constraint_error_text

std::string UsageConstraintError::message() const {
    return std::visit([](const auto& v) { return usage_constraint_error_text::text_of(v); }, variant());
}

const platform::Error* UsageConstraintError::source() const {
    // The pointer refers to a part of this error and must not outlive it.
    if (const auto* invalid = std::get_if<InvalidConstraint>(&variant())) return &invalid->source;
    // Skips the validation error itself and goes on to its cause: its text is already the message
    // of this error and would otherwise appear twice in a chain.
    if (const auto* malformed = std::get_if<MalformedUsage>(&variant())) return malformed->source.source();
    return nullptr;
}

} // namespace bundra::model
