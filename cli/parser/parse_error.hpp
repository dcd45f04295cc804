#pragma once

#include "cli/parser/styled_text.hpp"
#include "platform/error/error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::cli {

class Command;

enum class ErrorKind {
    InvalidValue,
    UnknownArgument,
    InvalidSubcommand,
    ValueValidation,
    TooManyValues,
    WrongNumberOfValues,
    ArgumentConflict,
    MissingRequiredArgument,
    MissingSubcommand,
    InvalidUtf8,
    DisplayHelp,
    DisplayHelpOnMissingArgumentOrSubcommand,
    DisplayVersion,
};

// A parse that ended without matches: a refusal (exit code 2, standard error) or a help or
// version display (exit code 0, standard output; help shown for a missing subcommand is a
// refusal). The text is rendered by the caller, plain or in the command's styles.
class ParseError final : public platform::Error {
public:
    ParseError(ErrorKind kind, StyledText body, std::optional<StyledText> usage, std::optional<std::string> help_hint,
               Styles styles);

    // The errors of the readers that take the parse result apart. Format them against the
    // root command with `formatted_for` to give them a usage line.
    static ParseError missing_required_argument(std::string_view id);
    static ParseError missing_subcommand();
    static ParseError unrecognized_subcommand(std::string_view name);

    ParseError formatted_for(Command& root) const;

    ErrorKind kind() const { return kind_; }
    int exit_code() const;
    bool use_stderr() const;
    // The whole output, ending with a line break.
    std::string render(bool styled) const;
    // The text after "error: " for refusals; the output for displays.
    std::string message() const override { return body_.plain(); }

private:
    bool is_display() const;

    ErrorKind kind_;
    StyledText body_;
    std::optional<StyledText> usage_;
    std::optional<std::string> help_hint_;
    Styles styles_;
};

} // namespace bundra::cli
