#include "core/lock/lockfile_read_error.hpp"

#include <fmt/format.h>

namespace bundra::lock {
namespace lockfile_read_error_text {

using E = LockfileReadError;

// A missing file is a failed read like any other; only callers that may create it tell it apart.
std::string read_failure_text(const std::string& path, const platform::fs::FsIoError& error) {
    return fmt::format("failed to read lockfile `{}`: {}", path, platform::format_error_chain(error));
}

std::string text_of(const E::Absent& e) { return read_failure_text(e.path, e.error); }
std::string text_of(const E::Unreadable& e) { return read_failure_text(e.path, e.error); }
std::string text_of(const E::Invalid& e) {
    return fmt::format("invalid lockfile `{}`:\n{}", e.path, platform::format_error_chain(e.error));
}

} // namespace lockfile_read_error_text

const std::string& LockfileReadError::path() const {
    return visit([](const auto& v) -> const std::string& { return v.path; });
}

const platform::Error& LockfileReadError::cause() const {
    return visit([](const auto& v) -> const platform::Error& { return v.error; });
}

std::string LockfileReadError::message() const {
    return visit([](const auto& v) { return lockfile_read_error_text::text_of(v); });
}

} // namespace bundra::lock
