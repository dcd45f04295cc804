#pragma once

#include "platform/iri/git_url.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::git {

// A failure reported by the `git` program (its own message) or the failure to run it.
struct GitError {
    std::string message;
};

// Drives the `git` program with argument vectors, never a shell. Remote URLs always follow
// `--`, only the file, ssh, http and https transports are allowed, and git never prompts.
class GitClient {
public:
    // An empty repository with a work tree in `directory` (which may already hold files).
    std::expected<void, GitError> init(const std::string& directory) const;
    // Fetches only the commit the remote's HEAD points to (history depth 1). `credentials` reach
    // git through its credential input and the child's environment, never its command line; they
    // then replace the user's configured credential helpers, which could otherwise store them.
    // A fetch with credentials follows no redirect, and one to a loopback host goes direct, past
    // any proxy.
    std::expected<void, GitError> fetch_head_shallow(
        const std::string& directory, std::string_view url,
        const std::optional<iri::GitUrlCredentials>& credentials = std::nullopt) const;
    // Checks out the fetched commit into the work tree.
    std::expected<void, GitError> checkout_fetched(const std::string& directory) const;
};

} // namespace platform::git
