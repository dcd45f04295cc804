/*
 * Carries the outcome of a parse that gave no matches and turns it into the final text and exit
 * code. Refusals are framed by an error label, an optional usage and a closing hint, while
 * displays print their body as it is. The kind alone decides on framing, exit code and output
 * stream.
 */
#include "cli/parser/parse_error.hpp"

#include "cli/parser/command.hpp"
#include "cli/parser/usage.hpp"

#include <fmt/format.h>

namespace bundra::cli {

ParseError::ParseError(ErrorKind kind, StyledText body, std::optional<StyledText> usage,
                       std::optional<std::string> help_hint, Styles styles)
    : kind_(kind), body_(std::move(body)), usage_(std::move(usage)), help_hint_(std::move(help_hint)),
      styles_(std::move(styles)) {
    // A refusal can quote words typed by the user, whose control characters must not reach the
    // terminal. Displays keep their body unchanged.
    if (!is_display()) body_.escape_controls();
}

// No command is known at this point, so usage and hint stay empty and the styles plain until
// formatted_for supplies them.
ParseError ParseError::missing_required_argument(std::string_view id) {
    return ParseError(ErrorKind::MissingRequiredArgument,
                      StyledText(fmt::format("the following required argument was not provided: {}", id)), std::nullopt,
                      std::nullopt, Styles::plain());
}

ParseError ParseError::missing_subcommand() {
    return ParseError(ErrorKind::MissingSubcommand, StyledText("a subcommand is required but one was not provided"),
                      std::nullopt, std::nullopt, Styles::plain());
}

ParseError ParseError::unrecognized_subcommand(std::string_view name) {
    return ParseError(ErrorKind::InvalidSubcommand,
                      StyledText(fmt::format("the subcommand '{}' wasn't recognized", name)), std::nullopt,
                      std::nullopt, Styles::plain());
}

ParseError ParseError::formatted_for(Command& root) const {
    // The graph of required arguments is taken from the built command, so this comes first. Only
    // kind and body survive from the old error.
    root.build();
    return ParseError(kind_, body_, usage_with_title(root, {}, required_graph(root)), root.help_hint(), root.styles());
}

bool ParseError::is_display() const {
    return kind_ == ErrorKind::DisplayHelp || kind_ == ErrorKind::DisplayVersion ||
           kind_ == ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand;
}

int ParseError::exit_code() const {
    // Help shown for a missing argument or subcommand is a display without the error label, yet it
    // exits with 2 and therefore goes to standard error.
    return kind_ == ErrorKind::DisplayHelp || kind_ == ErrorKind::DisplayVersion ? 0 : 2;
}

bool ParseError::use_stderr() const { return exit_code() != 0; }

std::string ParseError::render(bool styled) const {
    const Styles& styles = styled ? styles_ : Styles::plain();
    if (is_display()) return body_.render(styles);
    StyledText out;
    out.push("error:", StyleRole::Error).push(" ").push(body_);
    if (usage_) out.push("\n\n").push(*usage_);
    if (help_hint_) {
        out.push("\n\nFor more information, try '").push(*help_hint_, StyleRole::Literal).push("'.\n");
    } else {
        out.push("\n");
    }
    return out.render(styles);
}

} // namespace bundra::cli
