/*
 * Turns a removal error into its message and its cause. The two methods at the end visit the
 * variant, and overload resolution picks the `text_of` or `cause_of` that fits the alternative
 * held.
 */
#include "core/operations/usage/remove_error.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace remove_error_text {

using E = RemoveError;

std::string text_of(const E::Project& e) { return e.error.message(); }
std::string text_of(const E::Validation& e) { return e.error.message(); }
std::string text_of(const E::UsageNotFound& e) { return fmt::format("could not find usage for `{}`", e.identifier); }
std::string text_of(const E::ExpUsageNotFound& e) {
    return fmt::format("could not find usage for `{}/{}`", e.publisher, e.name);
}
std::string text_of(const E::UsageIsTyped& e) {
    return fmt::format("`{}` is declared as a {} usage, not as a resource usage;\nremove it with `bundra experimental "
                       "remove <publisher> <name>`",
                       e.identifier, e.kind);
}
std::string text_of(const E::MissingInfo&) { return "project is missing project information"; }

// Gives the wrapped error's cause, not the wrapped error, whose text is already this error's
// message and would otherwise show twice in a chain.
const platform::Error* cause_of(const E::Project& e) { return e.error.source(); }
const platform::Error* cause_of(const E::Validation& e) { return e.error.source(); }
// The plain overloads win over this template. A new alternative that carries a cause needs its own
// overload, or it silently reports none.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace remove_error_text

std::string RemoveError::message() const {
    return std::visit([](const auto& v) { return remove_error_text::text_of(v); }, variant());
}

const platform::Error* RemoveError::source() const {
    return std::visit([](const auto& v) { return remove_error_text::cause_of(v); }, variant());
}

} // namespace bundra::operations
