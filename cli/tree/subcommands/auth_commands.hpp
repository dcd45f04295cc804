#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace bundra::cli {

// An absent `index_url` means the default index. The URL (or URL template) is interpreted by
// the command bodies, not while parsing.
struct AuthStatus {};

struct AuthLogin {
    std::optional<std::string> index_url;
    bool token_stdin = false;
};

struct AuthWhoami {
    std::optional<std::string> index_url;
};

struct AuthLogout {
    std::optional<std::string> index_url;
};

// The nested command of `auth`.
using AuthCommand = std::variant<AuthStatus, AuthLogin, AuthWhoami, AuthLogout>;

// Appends `status`, `login`, `whoami` and `logout`.
Command& define_auth_commands(Command& auth);

std::expected<AuthCommand, ParseError> parse_auth_command(Matches& matches);

} // namespace bundra::cli
