/*
 * Words a `LockfileError` and finds its cause by visiting the variant it holds, with one overload
 * set for each task.
 */
#include "core/lock/lockfile_error.hpp"

#include <fmt/format.h>

namespace bundra::lock {
namespace lockfile_error_text {

using E = LockfileError;

std::string text_of(const E::Deserialization& e) {
    return fmt::format("failed to parse lockfile: {}", e.error.message());
}
std::string text_of(const E::Toml& e) { return fmt::format("failed to parse lockfile: {}", e.error.message()); }
std::string text_of(const E::Validation& e) { return e.error.message(); }
std::string text_of(const E::MissingLockVersion&) { return "lockfile version is missing"; }
std::string text_of(const E::UnsupportedLockVersion& e) {
    return fmt::format("lockfile version `{}` is not supported; regenerate it with a lock operation", e.version);
}

const platform::Error* cause_of(const E::Deserialization& e) { return &e.error; }
const platform::Error* cause_of(const E::Toml& e) { return &e.error; }
// Skips the validation error itself, whose text is already the whole message, and returns its
// cause, so a printed chain does not repeat it.
const platform::Error* cause_of(const E::Validation& e) { return e.error.source(); }
// Fallback for variants without a cause. The plain overloads above win for their own types; a new
// variant that holds an error needs one too, or its cause is silently null.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace lockfile_error_text

std::string LockfileError::message() const {
    return visit([](const auto& v) { return lockfile_error_text::text_of(v); });
}

const platform::Error* LockfileError::source() const {
    return visit([](const auto& v) { return lockfile_error_text::cause_of(v); });
}

} // namespace bundra::lock
