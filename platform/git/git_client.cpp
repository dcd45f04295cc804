#include "platform/git/git_client.hpp"

#include "platform/process/subprocess.hpp"
#include "platform/url/redact.hpp"

#include <vector>

namespace platform::git {
namespace {

// Repositories are untrusted: no interactive prompts, no exotic transports.
process::ProcessOptions base_options(const std::string& directory) {
    process::ProcessOptions options;
    options.working_dir = directory;
    options.env = {
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_ALLOW_PROTOCOL", "file:ssh:http:https"},
        {"GIT_ASKPASS", ""},
        {"LC_ALL", "C"},
    };
    return options;
}

std::string last_lines(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    return trimmed;
}

std::expected<void, GitError> run_git(const std::string& directory, std::vector<std::string> args) {
    std::vector<std::string> argv{"git", "-c", "advice.detachedHead=false"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = process::run_process(argv, base_options(directory));
    if (!result) return std::unexpected(GitError{"could not run git: " + result.error().to_string()});
    if (result->exit_code != 0) {
        // git repeats the URL it was given, so credentials could show in its messages.
        std::string message = url::redact_userinfo_in_text(last_lines(result->err));
        if (message.empty()) message = "git exited with status " + std::to_string(result->exit_code);
        return std::unexpected(GitError{std::move(message)});
    }
    return {};
}

} // namespace

std::expected<void, GitError> GitClient::init(const std::string& directory) const {
    return run_git(directory, {"init", "--quiet", "--", "."});
}

std::expected<void, GitError> GitClient::fetch_head_shallow(const std::string& directory, std::string_view url) const {
    return run_git(directory, {"fetch", "--quiet", "--depth=1", "--no-tags", "--", std::string(url), "HEAD"});
}

std::expected<void, GitError> GitClient::checkout_fetched(const std::string& directory) const {
    return run_git(directory, {"checkout", "--quiet", "--force", "FETCH_HEAD"});
}

} // namespace platform::git
