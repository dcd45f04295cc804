#pragma once

#include "platform/iri/git_url_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::iri {

// The user information of a web or ftp URL, percent-decoded. It goes to git through its
// credential input, never on a command line (where any user of the machine could read it).
struct GitUrlCredentials {
    std::string username;
    std::optional<std::string> password;

    friend bool operator==(const GitUrlCredentials&, const GitUrlCredentials&) = default;
};

// A remote repository address as git accepts it: `scheme://[user[:password]@]host[:port]/path`
// for ssh, git, http(s), ftp(s) and file (with the `git+ssh` / `ssh+git` spellings of ssh), or
// the scp-like `[user@]host:path`.
struct GitUrl {
    std::string scheme; // "ssh" for the scp-like form
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host; // may be empty only for file URLs
    std::optional<std::uint16_t> port;
    std::string path;
    bool scp_like = false;

    // The canonical text for messages and records. Secrets are left out: the password, and for
    // web and ftp schemes the whole user information, which often carries a token.
    std::string display() const;
    // The canonical text to hand to the git program: as `display()`, but an ssh user and password
    // stay, and web and ftp URLs have no user information at all (see `credentials()`).
    std::string transport_text() const;
    // The decoded user information of a web or ftp URL, if it carries any.
    std::optional<GitUrlCredentials> credentials() const;

    friend bool operator==(const GitUrl&, const GitUrl&) = default;
};

std::expected<GitUrl, GitUrlError> parse_git_url(std::string_view text);

} // namespace platform::iri
