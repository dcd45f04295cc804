/*
 * Reads a git remote address into a `GitUrl` and writes it back as text for people or for git.
 * `parse_git_url` refuses blanks and control bytes first, then the presence of `://` chooses
 * between `parse_url_form` and `parse_scp_like`; both fill the same struct and end with
 * `refuse_option_like`. User and password are stored as written, still percent-encoded. `render`
 * serves both output texts, and for web and ftp schemes it withholds what `credentials()` hands
 * out decoded.
 */
#include "platform/iri/git_url.hpp"

#include "platform/url/percent_encoding.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace platform::iri {
namespace {

using GitUrlKind = GitUrlError::Kind;

// The comparison is exact, so `HTTP` is unsupported. Both git spellings of ssh become `ssh`, which
// is then what `render` writes.
std::optional<std::string> canonical_scheme(std::string_view scheme) {
    if (scheme == "git+ssh" || scheme == "ssh+git") return "ssh";
    constexpr std::array known = {"ssh", "git", "http", "https", "ftp", "ftps", "file"};
    if (std::find(known.begin(), known.end(), scheme) != known.end()) return std::string(scheme);
    return std::nullopt;
}

// Decides both what `rendered_userinfo` hides and what `credentials()` returns, so the two stay
// complementary.
bool carries_secrets_in_userinfo(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}

// An address beginning with `-` would be read as an option by ssh.
std::expected<void, GitUrlError> refuse_option_like(const std::optional<std::string>& user, std::string_view host) {
    if (host.starts_with('-')) return std::unexpected(GitUrlError(GitUrlKind::OptionLikeHost, std::string(host)));
    if (user && user->starts_with('-')) return std::unexpected(GitUrlError(GitUrlKind::OptionLikeHost, *user));
    return {};
}

std::expected<std::optional<std::uint16_t>, GitUrlError> parse_port(std::string_view digits) {
    // `host:` with nothing after the colon counts as having no port.
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        // Checking the limit after each digit keeps `value` at 655359 or less, so it cannot
        // overflow however long the text is. `65536` passes as 6553 and fails on its last digit.
        if (c < '0' || c > '9' || (value = value * 10 + static_cast<unsigned>(c - '0')) > 65535)
            return std::unexpected(GitUrlError(GitUrlKind::InvalidPort, std::string(digits)));
    }
    if (value == 0) return std::unexpected(GitUrlError(GitUrlKind::InvalidPort, std::string(digits)));
    return static_cast<std::uint16_t>(value);
}

// Splits at the first colon, so `a:b:c` is user `a` with password `b:c`. Without a colon the whole
// text is the user and the password stays absent, which differs from an empty one.
void split_userinfo(std::string_view userinfo, GitUrl& url) {
    const std::size_t colon = userinfo.find(':');
    url.user = std::string(userinfo.substr(0, colon));
    if (colon != std::string_view::npos) url.password = std::string(userinfo.substr(colon + 1));
}

// `host`, `host:port`, `[ipv6]` or `[ipv6]:port`.
std::expected<void, GitUrlError> split_host_port(std::string_view text, GitUrl& url) {
    std::size_t colon = std::string_view::npos;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::unexpected(GitUrlError(GitUrlKind::MissingHost));
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return std::unexpected(GitUrlError(GitUrlKind::InvalidPort, std::string(text.substr(close + 1))));
            // For `[::1]:22` this is the colon after the bracket; those inside the address are not
            // considered.
            colon = close + 1;
        }
    } else {
        colon = text.rfind(':');
    }
    // With no colon found, `substr` takes the whole text. Brackets stay in the host, so `render`
    // can write it back unchanged.
    url.host = std::string(text.substr(0, colon));
    if (colon == std::string_view::npos) return {};
    auto port = parse_port(text.substr(colon + 1));
    if (!port) return std::unexpected(port.error());
    url.port = *port;
    return {};
}

std::expected<GitUrl, GitUrlError> parse_url_form(std::string_view text, std::size_t separator) {
    GitUrl url;
    const auto scheme = canonical_scheme(text.substr(0, separator));
    if (!scheme)
        return std::unexpected(GitUrlError(GitUrlKind::UnsupportedScheme, std::string(text.substr(0, separator))));
    url.scheme = *scheme;
    const std::string_view rest = text.substr(separator + 3);
    // Without a slash the authority runs to the end and the path is empty, which is refused below.
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, slash);
    // The last `@` ends the user information, so a password holding an unencoded `@` stays whole.
    if (const std::size_t at_sign = authority.rfind('@'); at_sign != std::string_view::npos) {
        split_userinfo(authority.substr(0, at_sign), url);
        authority.remove_prefix(at_sign + 1);
    }
    if (auto split = split_host_port(authority, url); !split) return std::unexpected(split.error());
    url.path = std::string(rest.substr(slash));
    if (url.host.empty() && url.scheme != "file") return std::unexpected(GitUrlError(GitUrlKind::MissingHost));
    if (url.path.empty() || url.path == "/") return std::unexpected(GitUrlError(GitUrlKind::MissingPath));
    if (auto refused = refuse_option_like(url.user, url.host); !refused) return std::unexpected(refused.error());
    return url;
}

// git's rule: a `:` before any `/` makes `[user@]host:path`.
std::expected<GitUrl, GitUrlError> parse_scp_like(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    // A slash before the colon, as in `./a:b`, marks a local path.
    if (colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon))
        return std::unexpected(GitUrlError(GitUrlKind::NotAUrl));
    GitUrl url;
    url.scheme = "ssh";
    url.scp_like = true;
    std::string_view host = text.substr(0, colon);
    if (const std::size_t at_sign = host.rfind('@'); at_sign != std::string_view::npos) {
        url.user = std::string(host.substr(0, at_sign));
        host.remove_prefix(at_sign + 1);
    }
    url.host = std::string(host);
    // The path may lack a leading slash; the colon that `render` puts back separates it from the
    // host.
    url.path = std::string(text.substr(colon + 1));
    if (url.host.empty()) return std::unexpected(GitUrlError(GitUrlKind::MissingHost));
    if (url.path.empty()) return std::unexpected(GitUrlError(GitUrlKind::MissingPath));
    if (auto refused = refuse_option_like(url.user, url.host); !refused) return std::unexpected(refused.error());
    return url;
}

enum class Userinfo { Redacted, ForTransport };

std::string rendered_userinfo(const GitUrl& url, Userinfo mode) {
    if (!url.user) return "";
    if (carries_secrets_in_userinfo(url.scheme)) return mode == Userinfo::Redacted ? "<redacted>@" : "";
    std::string userinfo = *url.user;
    // ssh takes no password from an address, so git is never given one: on its command line it
    // would be readable by every user of the machine.
    if (url.password && mode == Userinfo::Redacted) userinfo += ":<redacted>";
    return userinfo + '@';
}

std::string render(const GitUrl& url, Userinfo mode) {
    const std::string userinfo = rendered_userinfo(url, mode);
    if (url.scp_like) return fmt::format("{}{}:{}", userinfo, url.host, url.path);
    const std::string port = url.port ? fmt::format(":{}", *url.port) : "";
    return fmt::format("{}://{}{}{}{}", url.scheme, userinfo, url.host, port, url.path);
}

} // namespace

std::string GitUrl::display() const { return render(*this, Userinfo::Redacted); }
std::string GitUrl::transport_text() const { return render(*this, Userinfo::ForTransport); }

std::optional<GitUrlCredentials> GitUrl::credentials() const {
    if (!user || !carries_secrets_in_userinfo(scheme)) return std::nullopt;
    // Decoding comes after the split, so an encoded colon cannot move it: `a%3Ab:c` gives username
    // `a:b` and password `c`.
    GitUrlCredentials decoded{url::percent_decode(*user), std::nullopt};
    if (password) decoded.password = url::percent_decode(*password);
    return decoded;
}

std::expected<GitUrl, GitUrlError> parse_git_url(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where `char` is signed, and UTF-8
    // text would be refused as control characters.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return std::unexpected(GitUrlError(GitUrlKind::ControlCharacter));
    const std::size_t separator = text.find("://");
    if (separator != std::string_view::npos) return parse_url_form(text, separator);
    return parse_scp_like(text);
}

} // namespace platform::iri
