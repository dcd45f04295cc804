/*
 * Words the parser's refusals and packs them as `ParseError` values. A builder assembles its
 * sentence in a `Message`, which keeps style roles beside the text, and `refusal` then adds the
 * usage, the help hint and the styles of the command concerned. Help and version output travel the
 * same way, as a `ParseError` whose kind tells them from failures, but without usage or hint. The
 * command passed in has to be built, because the hint and the displayed argument forms depend on
 * completed arguments.
 */
#include "cli/parser/error_builders.hpp"

#include "cli/parser/help.hpp"
#include "cli/parser/suggestions.hpp"
#include "cli/parser/usage.hpp"
#include "platform/text/control_escape.hpp"
#include "platform/text/utf8.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::cli::errors {

namespace {

// Indents tips and the lists placed on their own lines.
constexpr const char* tab = "  ";

// An error text that collects its tips under one blank line.
class Message {
public:
    // Adds the text as it stands, without escaping; words from the command line go through
    // `quoted`.
    Message& text(std::string_view plain, StyleRole role = StyleRole::Plain) {
        body_.push(plain, role);
        return *this;
    }
    Message& styled(const StyledText& text) {
        body_.push(text);
        return *this;
    }
    // A quoted word may come from outside: every control character in it is shown escaped.
    Message& quoted(std::string_view value, StyleRole role) {
        return text("'").text(platform::text::escape_control_characters(value), role).text("'");
    }

    // The first tip is set off by a blank line and later ones follow directly: "\n\n  tip: a",
    // then "\n  tip: b". Body text has to be complete before the first tip, or it would run on
    // behind it.
    Message& tip(const StyledText& tip) {
        body_.push("\n");
        if (!tipped_) body_.push("\n");
        tipped_ = true;
        body_.push(tab).push("tip:", StyleRole::Valid).push(" ").push(tip);
        return *this;
    }

    // Becomes a tip, or nothing when there are no names. Two names for "subcommand" read: some
    // similar subcommands exist: 'add', 'adapt'.
    Message& similar(std::string_view what, const std::vector<std::string>& names) {
        if (names.empty()) return *this;
        StyledText line(names.size() == 1 ? fmt::format("a similar {} exists: ", what)
                                          : fmt::format("some similar {}s exist: ", what));
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i != 0) line.push(", ");
            line.push("'").push(names[i], StyleRole::Valid).push("'");
        }
        return tip(line);
    }

    // Continues the body on a new line, so it belongs before any tip. An empty list adds nothing.
    Message& values_list(const std::vector<std::string>& values) {
        if (values.empty()) return *this;
        body_.push(fmt::format("\n{}[possible values: ", tab));
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0) body_.push(", ");
            // Double quotes show where a value with blanks begins and ends: `fast` and `very slow`
            // give [possible values: fast, "very slow"].
            const bool spaced = values[i].find_first_of(" \t") != std::string::npos;
            body_.push(spaced ? "\"" + values[i] + "\"" : values[i], StyleRole::Valid);
        }
        body_.push("]");
        return *this;
    }

    // Moves the text out, so a message is finished after this call.
    StyledText take() { return std::move(body_); }

private:
    StyledText body_;
    bool tipped_ = false;
};

// Common exit of the failure builders. An absent `usage` means the error carries none.
ParseError refusal(ErrorKind kind, const Command& command, Message message, std::optional<StyledText> usage) {
    return ParseError(kind, message.take(), std::move(usage), command.help_hint(), command.styles());
}

// `escaped` is the complete replacement to type, put together by the caller. For `-x` and `-- -x`
// the tip reads: to pass '-x' as a value, use '-- -x'.
StyledText escape_tip(const std::string& word, const std::string& escaped) {
    using platform::text::escape_control_characters;
    StyledText tip("to pass '");
    return tip.push(escape_control_characters(word), StyleRole::Invalid)
        .push("' as a value, use '")
        .push(escape_control_characters(escaped), StyleRole::Valid)
        .push("'");
}

// Expects the word in the form fit for display, as `rejected_value` prepares it; the search for a
// similar value uses that form too.
ParseError invalid_value(const Command& command, const Arg& argument, const std::string& word) {
    const auto names = visible_names(argument.parser().possible_values());
    Message message;
    message.text("invalid value ").quoted(word, StyleRole::Invalid).text(" for ");
    message.quoted(argument.plain_display(), StyleRole::Literal).values_list(names);
    const auto similar = similar_candidates(word, names);
    // One suggestion is enough here, and it is the last candidate, so the order in which
    // `similar_candidates` returns them matters.
    if (!similar.empty()) message.similar("value", {similar.back()});
    return refusal(ErrorKind::InvalidValue, command, std::move(message), std::nullopt);
}

} // namespace

// Lists a child's name followed by its visible aliases. A hidden child is left out together with
// its aliases, while the `help` subcommand added by `build` is included.
std::vector<std::string> subcommand_names(const Command& command) {
    std::vector<std::string> names;
    for (const Command& child : command.subcommands()) {
        if (child.is_hidden()) continue;
        names.push_back(child.name());
        for (const std::string& alias : child.visible_aliases())
            names.push_back(alias);
    }
    return names;
}

// Both tips may appear, the similar name first. For `--colr` the second one proposes `-- --colr`.
ParseError unknown_argument(const Command& command, const std::string& argument,
                            const std::optional<std::string>& similar, bool suggest_escape, StyledText usage) {
    Message message;
    message.text("unexpected argument ").quoted(argument, StyleRole::Invalid).text(" found");
    if (similar) message.similar("argument", {*similar});
    if (suggest_escape) message.tip(escape_tip(argument, "-- " + argument));
    return refusal(ErrorKind::UnknownArgument, command, std::move(message), std::move(usage));
}

ParseError unrecognized_subcommand(const Command& command, const std::string& word,
                                   const std::vector<std::string>& similar, bool suggest_escape, StyledText usage) {
    Message message;
    message.text("unrecognized subcommand ").quoted(word, StyleRole::Invalid).similar("subcommand", similar);
    // The tip repeats the command path, so `foo` under `app` gives `app -- foo`.
    if (suggest_escape) message.tip(escape_tip(word, command.bin_name() + " -- " + word));
    return refusal(ErrorKind::InvalidSubcommand, command, std::move(message), std::move(usage));
}

// The wording follows the number of `others`: one is quoted in the sentence, several go on
// indented lines of their own without quotes, and none falls back to a general phrase.
ParseError argument_conflict(const Command& command, const Arg& argument, const std::vector<std::string>& others,
                             StyledText usage) {
    Message message;
    message.text("the argument ").quoted(argument.plain_display(), StyleRole::Invalid).text(" cannot be used with");
    if (others.size() == 1) {
        message.text(" ").quoted(others.front(), StyleRole::Invalid);
    } else if (others.empty()) {
        message.text(" one or more of the other specified arguments");
    } else {
        for (const std::string& other : others)
            message.text(std::string("\n") + tab).text(other, StyleRole::Invalid);
    }
    return refusal(ErrorKind::ArgumentConflict, command, std::move(message), std::move(usage));
}

// Shares its kind with `argument_conflict`, so callers cannot tell the two apart by kind alone.
ParseError used_twice(const Command& command, const Arg& argument, StyledText usage) {
    Message message;
    message.text("the argument ").quoted(argument.plain_display(), StyleRole::Invalid);
    message.text(" cannot be used multiple times");
    return refusal(ErrorKind::ArgumentConflict, command, std::move(message), std::move(usage));
}

ParseError too_many_values(const Command& command, const std::string& value, const Arg& argument, StyledText usage) {
    Message message;
    message.text("unexpected value ").quoted(value, StyleRole::Invalid).text(" for ");
    message.quoted(argument.plain_display(), StyleRole::Literal).text(" found; no more were expected");
    return refusal(ErrorKind::TooManyValues, command, std::move(message), std::move(usage));
}

// Names the minimum as the required count. With a minimum of 2 and one value given, it says "2
// values required" and "1 was provided"; zero takes the plural "were".
ParseError wrong_number_of_values(const Command& command, const Arg& argument, std::size_t actual, StyledText usage) {
    Message message;
    message.text(std::to_string(argument.num_args().min), StyleRole::Valid).text(" values required for ");
    message.quoted(argument.plain_display(), StyleRole::Literal).text(" but ");
    message.text(std::to_string(actual), StyleRole::Invalid).text(actual == 1 ? " was provided" : " were provided");
    return refusal(ErrorKind::WrongNumberOfValues, command, std::move(message), std::move(usage));
}

// Has the same kind as an invalid value, but there is no word to repeat, so the possible values
// follow directly.
ParseError empty_value(const Command& command, const Arg& argument) {
    Message message;
    message.text("a value is required for ").quoted(argument.plain_display(), StyleRole::Literal);
    message.text(" but none was supplied").values_list(visible_names(argument.parser().possible_values()));
    return refusal(ErrorKind::InvalidValue, command, std::move(message), std::nullopt);
}

namespace {

// A refused value is repeated to the user; a URL in it loses its user information as a whole,
// even where a password holds characters that end a URL in free text.
std::string shown_value(const std::string& word) {
    // The word may hold invalid UTF-8, so it is made valid text before the search and the
    // redaction work on it.
    std::string text = platform::text::to_utf8_lossy(word);
    if (text.find("://") == std::string::npos) return text;
    return platform::url::redact_url_userinfo(text);
}

} // namespace

ParseError rejected_value(const Command& command, const Arg& argument, const std::string& word,
                          const ValueError& error) {
    // Prepared before the switch, so both branches that repeat the word use this form and not
    // `word`.
    const std::string shown = shown_value(word);
    Message message;
    switch (error.kind()) {
    case ValueError::Kind::InvalidValue: return invalid_value(command, argument, shown);
    case ValueError::Kind::InvalidUtf8:
        message.text("invalid UTF-8 was detected in one or more arguments");
        // The word is not repeated here, and this is the one branch that builds a usage text.
        return refusal(ErrorKind::InvalidUtf8, command, std::move(message), usage_with_title(command, {}, {}));
    // A value parser can refuse the argument as such; the message then names the argument, not the
    // value, and adds the parser's tips.
    case ValueError::Kind::UnknownArgument:
        message.text("unexpected argument ").quoted(argument.plain_display(), StyleRole::Invalid).text(" found");
        for (const StyledText& tip : error.tips())
            message.tip(tip);
        return refusal(ErrorKind::UnknownArgument, command, std::move(message), std::nullopt);
    // Leaves the switch for the general wording below, which appends the parser's own reason after
    // a colon.
    case ValueError::Kind::ValueValidation: break;
    }
    message.text("invalid value ").quoted(shown, StyleRole::Invalid).text(" for ");
    message.quoted(argument.plain_display(), StyleRole::Literal).text(": ").styled(error.reason());
    for (const StyledText& tip : error.tips())
        message.tip(tip);
    return refusal(ErrorKind::ValueValidation, command, std::move(message), std::nullopt);
}

ParseError missing_required(const Command& command, const std::vector<StyledText>& forms, StyledText usage) {
    Message message;
    message.text("the following required arguments were not provided:");
    for (const StyledText& form : forms) {
        message.text(std::string("\n") + tab);
        // Flattens the form and gives it a single role, so its own styling does not show in the
        // list.
        StyledText valid;
        valid.push(form.plain(), StyleRole::Valid);
        message.styled(valid);
    }
    return refusal(ErrorKind::MissingRequiredArgument, command, std::move(message), std::move(usage));
}

// Quotes the full path, such as 'app remote'. The bracketed list is dropped when no subcommand is
// visible.
ParseError missing_subcommand(const Command& command, StyledText usage) {
    Message message;
    message.quoted(command.bin_name(), StyleRole::Invalid).text(" requires a subcommand but one was not provided");
    const auto names = subcommand_names(command);
    if (!names.empty()) {
        message.text(fmt::format("\n{}[subcommands: ", tab));
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i != 0) message.text(", ");
            message.text(names[i], StyleRole::Valid);
        }
        message.text("]");
    }
    return refusal(ErrorKind::MissingSubcommand, command, std::move(message), std::move(usage));
}

// The rendered help is the whole message, hence no usage and no hint.
ParseError help(const Command& command, bool use_long) {
    return ParseError(ErrorKind::DisplayHelp, render_help(command, use_long), std::nullopt, std::nullopt,
                      command.styles());
}

// Uses the short help and a kind of its own, so a caller can tell it from help that was asked for.
ParseError help_instead_of_error(const Command& command) {
    return ParseError(ErrorKind::DisplayHelpOnMissingArgumentOrSubcommand, render_help(command, false), std::nullopt,
                      std::nullopt, command.styles());
}

ParseError version(const Command& command) {
    return ParseError(ErrorKind::DisplayVersion, render_version(command), std::nullopt, std::nullopt, command.styles());
}

} // namespace bundra::cli::errors
