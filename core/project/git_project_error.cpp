/*
 * Gives git project failures their texts and causes. `message()` visits the variant and lets
 * overload resolution pick the matching `text_of`, so a new alternative without an overload fails
 * to compile.
 */
#include "core/project/git_project_error.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace git_project_error_text {

using E = GitProjectError;

std::string text_of(const E::Clone& e) { return fmt::format("git clone from `{}` failed: {}", e.url, e.error); }
std::string text_of(const E::UrlParse& e) {
    return fmt::format("failed to parse git URL `{}`: {}", e.text, e.error->message());
}
std::string text_of(const E::Fetch& e) { return fmt::format("git fetch from `{}` failed: {}", e.url, e.error); }
std::string text_of(const E::Checkout& e) {
    return fmt::format("git checkout in temporary directory `{}` failed: {}", e.temp_dir, e.error);
}
std::string text_of(const E::Other& e) { return e.text; }
std::string text_of(const E::Local& e) { return e.error.message(); }

} // namespace git_project_error_text

std::string GitProjectError::message() const {
    return std::visit([](const auto& v) { return git_project_error_text::text_of(v); }, variant());
}

const platform::Error* GitProjectError::source() const {
    // Only `Local` passes on a cause; the inner error of `UrlParse` is already spelled out in its
    // message.
    if (const auto* local = std::get_if<Local>(&variant())) return local->error.source();
    return nullptr;
}

GitProjectError internal_error_from_project_error(ProjectError error) {
    // Only the message text is kept, so an `AlreadyExists` with the message "x" reads "unexpected
    // internal error: x" and has no source.
    if (const auto* exists = std::get_if<ProjectError::AlreadyExists>(&error.variant()))
        return GitProjectError::Other{fmt::format("unexpected internal error: {}", exists->message)};
    return GitProjectError::Local{std::move(error)};
}

} // namespace bundra::project
