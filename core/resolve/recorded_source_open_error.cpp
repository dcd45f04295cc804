/*
 * Turns the held variant into a message and a cause: both methods visit it and let overload
 * resolution pick a helper. The plain overloads win for their own structs; the other variants
 * reach the templates, which need an `error` member.
 */
#include "core/resolve/recorded_source_open_error.hpp"

#include <fmt/format.h>

namespace bundra::resolve {
namespace recorded_source_open_error_text {

using E = RecordedSourceOpenError;

std::string text_of(const E::UnsupportedSource& e) { return fmt::format("unsupported source\n{}", e.description); }
std::string text_of(const E::UrlParse& e) { return fmt::format("failed to parse project url `{}`", e.url); }
template <class Carrying>
std::string text_of(const Carrying& e) {
    return e.error.message();
}

const platform::Error* source_of(const E::UnsupportedSource&) { return nullptr; }
const platform::Error* source_of(const E::UrlParse& e) { return &e.error; }
template <class Carrying>
const platform::Error* source_of(const Carrying& e) {
    // Skips the carried error itself: its text is already the message, so returning it would
    // repeat that text in a printed cause chain.
    return e.error.source();
}

} // namespace recorded_source_open_error_text

std::string RecordedSourceOpenError::message() const {
    return std::visit([](const auto& v) { return recorded_source_open_error_text::text_of(v); }, variant());
}

const platform::Error* RecordedSourceOpenError::source() const {
    return std::visit([](const auto& v) { return recorded_source_open_error_text::source_of(v); }, variant());
}

} // namespace bundra::resolve
