#include "platform/git/git_client.hpp"

#include "platform/process/subprocess.hpp"
#include "platform/url/redact.hpp"
#include "platform/url/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace platform::git {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Repositories are untrusted: no interactive prompts, no exotic transports.
process::ProcessOptions base_options(const std::string& directory, Environment extra_env) {
    process::ProcessOptions options;
    options.working_dir = directory;
    options.env = {
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_ALLOW_PROTOCOL", "file:ssh:http:https"},
        {"GIT_ASKPASS", ""},
        {"LC_ALL", "C"},
    };
    options.env.insert(options.env.end(), extra_env.begin(), extra_env.end());
    return options;
}

constexpr const char* username_variable = "BUNDRA_GIT_USERNAME";
constexpr const char* password_variable = "BUNDRA_GIT_PASSWORD";
constexpr const char* protocol_variable = "BUNDRA_GIT_PROTOCOL";
constexpr const char* host_variable = "BUNDRA_GIT_HOST";

// A credential helper, a fixed shell snippet: it answers git's `get` from the variables above,
// which only git and its children see, and ignores `store` and `erase`. It answers only a
// question about the repository's own protocol and host (with port): git asks the same helper
// for a proxy's credentials, and those must not be the repository's. What git sends is only
// compared, never expanded into a command.
std::string credential_helper(bool with_password) {
    std::string answer = fmt::format("printf 'username=%s\\n' \"${}\"; ", username_variable);
    if (with_password) answer += fmt::format("printf 'password=%s\\n' \"${}\"; ", password_variable);
    return fmt::format("credential.helper=!f() {{ protocol=; host=; while IFS= read -r line; do case \"$line\" in "
                       "protocol=*) protocol=${{line#protocol=}};; host=*) host=${{line#host=}};; esac; done; "
                       "test \"$1\" = get || return 0; test \"$protocol\" = \"${}\" || return 0; "
                       "test \"$host\" = \"${}\" || return 0; {}}}; f",
                       protocol_variable, host_variable, answer);
}

// The protocol and host (with its port, as written) that git names when it asks for the
// credentials of `url`.
std::pair<std::string, std::string> credential_origin(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const std::string_view rest = url.substr(scheme_end + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return {std::string(url.substr(0, scheme_end)), std::string(authority)};
}

bool has_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

struct CredentialInput {
    std::vector<std::string> config_args;
    Environment env;
};

bool is_loopback_url(std::string_view url) {
    const auto parsed = url::Url::parse(url);
    return parsed && parsed->host() && url::is_loopback_host(*parsed->host());
}

// Credentials for a repository on this machine never pass a proxy (the plain-HTTP exemption for
// loopback rests on it): an empty `http.proxy` turns off the configured and the environment's
// proxies, and `no_proxy` covers a proxy configured for the URL alone.
void go_direct(CredentialInput& input) {
    input.config_args.insert(input.config_args.end(), {"-c", "http.proxy="});
    input.env.insert(input.env.end(), {{"no_proxy", "*"}, {"NO_PROXY", "*"}});
}

// An empty helper first clears the user's helpers, so that none of them answers in place of ours
// or stores the credentials afterwards. git keeps sending the credentials after a redirect, to
// whichever server it leads to, and cannot limit redirects to one origin: it follows none.
std::expected<CredentialInput, GitError> credential_input(std::string_view url,
                                                          const iri::GitUrlCredentials& credentials) {
    // git's credential input is line based (git refuses such URLs itself).
    if (has_control_character(credentials.username) || has_control_character(credentials.password.value_or("")))
        return std::unexpected(GitError{"the user information of the URL contains a control character"});
    CredentialInput input{{"-c", "http.followRedirects=false", "-c", "credential.helper=", "-c",
                           credential_helper(credentials.password.has_value())},
                          {{username_variable, credentials.username}}};
    if (is_loopback_url(url)) go_direct(input);
    auto [protocol, host] = credential_origin(url);
    input.env.emplace_back(protocol_variable, std::move(protocol));
    input.env.emplace_back(host_variable, std::move(host));
    if (credentials.password) input.env.emplace_back(password_variable, *credentials.password);
    return input;
}

std::string last_lines(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    return trimmed;
}

std::expected<void, GitError> run_git(const std::string& directory, std::vector<std::string> args,
                                      Environment extra_env = {}) {
    std::vector<std::string> argv{"git", "-c", "advice.detachedHead=false"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = process::run_process(argv, base_options(directory, std::move(extra_env)));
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

std::expected<void, GitError> GitClient::fetch_head_shallow(
    const std::string& directory, std::string_view url,
    const std::optional<iri::GitUrlCredentials>& credentials) const {
    CredentialInput input;
    if (credentials) {
        auto made = credential_input(url, *credentials);
        if (!made) return std::unexpected(made.error());
        input = std::move(*made);
    }
    std::vector<std::string> args = std::move(input.config_args);
    args.insert(args.end(), {"fetch", "--quiet", "--depth=1", "--no-tags", "--", std::string(url), "HEAD"});
    return run_git(directory, std::move(args), std::move(input.env));
}

std::expected<void, GitError> GitClient::checkout_fetched(const std::string& directory) const {
    return run_git(directory, {"checkout", "--quiet", "--force", "FETCH_HEAD"});
}

} // namespace platform::git
