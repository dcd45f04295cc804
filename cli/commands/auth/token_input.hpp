#pragma once

#include "cli/commands/command_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::cli {

// The token of `auth login --token-stdin`: all of standard input as UTF-8 text, less one final
// line feed (and a carriage return before it). A token with a line break left inside is
// refused: it could never be sent as one header value.
std::expected<std::string, platform::ErrorPtr> read_token_from_stdin();

// The token typed at the hidden prompt on the controlling terminal (no echo), without its line
// ending. Fails when standard input is no terminal.
std::expected<std::string, platform::ErrorPtr> read_token_from_prompt(std::string_view prompt);

// `text` less one final "\n" and, only then, one "\r" before it.
std::string strip_one_line_ending(std::string text);

} // namespace bundra::cli
