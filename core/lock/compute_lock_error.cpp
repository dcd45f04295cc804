/*
 * Turns each alternative of a lock computation error into its text and its cause. `message` and
 * `source` visit the held alternative and leave the choice to overload resolution among `text_of`
 * and `cause_of`. Where an alternative shows a wrapped error's own text, its cause is that error's
 * cause or none, never the wrapped error, so a printed chain does not repeat the text.
 */
#include "core/lock/compute_lock_error.hpp"

#include "core/model/held_error.hpp"
#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::lock {
namespace compute_lock_error_text {

using E = ComputeLockError;

std::string text_of(const E::DependencyProject& e) { return model::held_error(e.error).message(); }
std::string text_of(const E::DependencyProjectCanonicalization& e) { return e.error.message(); }
std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::IncompleteProject& e) {
    return fmt::format("incomplete project {}: missing {}", e.project_label, incomplete_project_field_text(e.field));
}
std::string text_of(const E::InvalidProject& e) {
    return fmt::format("project `{}` has invalid metadata", e.identifier);
}
std::string text_of(const E::Solver& e) { return e.error.message(); }
std::string text_of(const E::NameCollision& e) { return model::held_error(e.error).message(); }
std::string text_of(const E::SelfNameCollision& e) { return model::held_error(e.error).message(); }

const platform::Error* cause_of(const E::DependencyProject& e) { return model::held_error(e.error).source(); }
const platform::Error* cause_of(const E::DependencyProjectCanonicalization& e) { return e.error.source(); }
// The text above names only the project, so the validation error itself is the cause. The pointer
// reaches into this error and is valid only as long as it lives.
const platform::Error* cause_of(const E::InvalidProject& e) { return &e.source; }
const platform::Error* cause_of(const E::Solver& e) { return e.error.source(); }
// Takes the alternatives without an overload above, as a non-template overload wins over this one.
// A new alternative thus compiles without a cause, while one lacking a `text_of` does not compile.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace compute_lock_error_text

std::string_view incomplete_project_field_text(IncompleteProjectField field) {
    switch (field) {
    case IncompleteProjectField::Info: return "info";
    case IncompleteProjectField::Meta: return "meta";
    case IncompleteProjectField::CanonicalDigest: return "canonical digest";
    }
    platform::unreachable("incomplete project field");
}

std::string ComputeLockError::message() const {
    return visit([](const auto& v) { return compute_lock_error_text::text_of(v); });
}

const platform::Error* ComputeLockError::source() const {
    return visit([](const auto& v) { return compute_lock_error_text::cause_of(v); });
}

} // namespace bundra::lock
