/*
 * Formats the messages that several project kinds share, so that the same failure reads the same
 * whichever kind reports it.
 */
#include "core/project/project_error_texts.hpp"

#include <fmt/format.h>

namespace bundra::project::texts {

std::string publisher_mismatch(const std::optional<std::string>& expected, const std::optional<std::string>& actual) {
    return fmt::format("project publisher `{}` does not match expected `{}`", actual.value_or("<none>"),
                       expected.value_or("<none>"));
}

std::string name_mismatch(std::string_view expected, std::string_view actual) {
    return fmt::format("project name `{}` does not match expected `{}`", actual, expected);
}

std::string kpar_digest_mismatch(std::string_view where, std::string_view expected, std::string_view actual) {
    return fmt::format("kpar at `{}` has sha256 `{}` but the expected digest was `{}`", where, actual, expected);
}

// With 10 expected and 7 found, the text says "has size 7 bytes but the expected size was 10
// bytes".
std::string kpar_size_mismatch(std::string_view where, std::uint64_t expected, std::uint64_t actual) {
    return fmt::format("kpar at `{}` has size {} bytes but the expected size was {} bytes", where, actual, expected);
}

std::string empty_kpar(std::string_view where) { return fmt::format("kpar at `{}` is an empty file", where); }

std::string impossible_relative_path(std::string_view reason) {
    // The line break and the eight spaces are part of the message; the reason starts on a line of
    // its own.
    return fmt::format("cannot construct a relative path from the workspace/project\n        directory to one of its "
                       "dependencies' directory:\n{}",
                       reason);
}

} // namespace bundra::project::texts
