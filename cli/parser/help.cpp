/*
 * Turns a command definition into styled help text or a version line. The writer walks a template
 * from left to right, copies literal text and replaces each known tag in braces, where the tag for
 * all arguments expands into titled sections of subcommands, positionals, options and custom
 * headings. Everything is appended to one shared output, so the order of calls is the order on
 * screen. Each section first measures its widest name and decides on one layout for all its rows,
 * then hands both down to the row writers so that the help column lines up.
 */
#include "cli/parser/help.hpp"

#include "cli/parser/usage.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace bundra::cli {

namespace {

// A fixed width, used only to decide whether help moves below the names. Long lines are not broken
// at it.
constexpr std::size_t terminal_width = 100;
constexpr const char* tab = "  ";
constexpr std::size_t tab_width = 2;
// Columns taken by a short name with its comma and blank, as in "-o, ".
constexpr std::size_t short_size = 4;
// Eight blanks that follow one tab, so help on its own line starts at column 10. The indent
// computed in write_help_text has to stay equal to that sum.
constexpr const char* next_line_indent = "        ";
constexpr const char* default_template =
    "{before-help}{about-with-newline}\n{usage-heading} {usage}\n\n{all-args}{after-help}";

std::string spaces(std::size_t count) { return std::string(count, ' '); }

// Flags parse "true"/"false" internally; only arguments that take values list them.
std::vector<PossibleValue> listed_values(const Arg& arg) {
    return arg.takes_values() ? arg.parser().possible_values() : std::vector<PossibleValue>{};
}

// True when at least one visible value has its own help line. Both notes and write_help_text ask
// this, so in long help the values appear either in brackets or as a list, not twice.
bool shows_possible_value_help(const Arg& arg) {
    const auto values = listed_values(arg);
    return std::any_of(values.begin(), values.end(),
                       [](const PossibleValue& v) { return !v.hidden && !v.help.empty(); });
}

// Hidden arguments do not count: a long text that would not be shown must not switch the layout.
bool long_help_exists(const Command& command) {
    if (!command.long_about().empty()) return true;
    return std::any_of(command.args().begin(), command.args().end(), [](const Arg& arg) {
        return !arg.is_hidden() && (!arg.long_help().empty() || shows_possible_value_help(arg));
    });
}

std::string quoted_if_spaced(const std::string& value) {
    return value.find_first_of(" \t\n") == std::string::npos ? value : "\"" + value + "\"";
}

// The separator is added only once something has been written, so empty items at the front leave
// no stray separator.
std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

// Good for one write: the output and the first-section mark carry over from call to call and are
// not reset.
class HelpWriter {
public:
    HelpWriter(const Command& command, bool use_long) : command_(command), use_long_(use_long) {}

    StyledText write() {
        // One branch is a temporary, so the whole expression yields a string value, and the
        // reference keeps it alive until the function returns.
        const std::string& text = command_.help_template() ? *command_.help_template() : std::string(default_template);
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t open = text.find('{', at);
            const std::size_t close = open == std::string::npos ? open : text.find('}', open);
            // Without an opening brace, or with one that is not closed, the rest of the template
            // is literal text and ends the walk.
            if (close == std::string::npos) {
                out_.push(std::string_view(text).substr(at));
                break;
            }
            // For "{tab}x", open is 0 and close is 4, so the tag is "tab" and the walk goes on at
            // 5 with "x".
            out_.push(std::string_view(text).substr(at, open - at));
            write_tag(text.substr(open + 1, close - open - 1));
            at = close + 1;
        }
        // Without a description the standard layout starts with its own line break, which is
        // dropped here. Cutting the end before adding one line break gives the same ending
        // whatever the template or the last section left there.
        out_.trim_first_blank_line();
        out_.trim_end();
        out_.push("\n");
        return out_;
    }

private:
    // An unknown tag is written back with its braces, so other text in braces survives. The tags
    // before-help and after-help are known but produce nothing.
    void write_tag(const std::string& tag) {
        if (tag == "name")
            out_.push(command_.name());
        else if (tag == "bin")
            out_.push(command_.bin_name());
        else if (tag == "version")
            out_.push(command_.version().value_or(""));
        else if (tag == "author")
            out_.push(command_.author().value_or(""));
        else if (tag == "author-with-newline")
            write_with_newline(command_.author().value_or(""));
        else if (tag == "about")
            out_.push(about());
        else if (tag == "about-with-newline")
            write_with_newline(about());
        else if (tag == "usage-heading")
            out_.push("Usage:", StyleRole::Usage);
        else if (tag == "usage")
            out_.push(help_usage(command_));
        else if (tag == "all-args")
            write_all_args();
        else if (tag == "tab")
            out_.push(tab);
        else if (tag != "before-help" && tag != "after-help")
            out_.push("{" + tag + "}");
    }

    // Long help falls back to the short description when there is no long one; the result can
    // still be empty.
    const std::string& about() const {
        return use_long_ && !command_.long_about().empty() ? command_.long_about() : command_.about();
    }

    void write_with_newline(const std::string& text) {
        if (!text.empty()) out_.push(text).push("\n");
    }

    // Each visible argument lands in exactly one section. A custom heading takes it out of the
    // standard sections, even when it is positional, and headings appear in the order in which
    // they are first met.
    void write_all_args() {
        std::vector<const Arg*> positionals;
        std::vector<const Arg*> options;
        std::vector<std::string> headings;
        for (const Arg& arg : command_.args()) {
            if (arg.is_hidden()) continue;
            if (arg.help_heading()) {
                if (std::find(headings.begin(), headings.end(), *arg.help_heading()) == headings.end()) {
                    headings.push_back(*arg.help_heading());
                }
            } else {
                (arg.is_positional() ? positionals : options).push_back(&arg);
            }
        }
        if (command_.has_visible_subcommands()) write_section("Commands", [&] { write_subcommands(); });
        if (!positionals.empty()) write_section("Arguments", [&] { write_args(positionals); });
        if (!options.empty()) write_section("Options", [&] { write_args(options); });
        for (const std::string& heading : headings) {
            std::vector<const Arg*> members;
            for (const Arg& arg : command_.args()) {
                if (!arg.is_hidden() && arg.help_heading() == heading) members.push_back(&arg);
            }
            write_section(heading, [&] { write_args(members); });
        }
    }

    template <class Body>
    void write_section(const std::string& heading, Body body) {
        // The blank line goes in front of every section but the first, so a section body must end
        // without a line break of its own.
        if (!first_section_) out_.push("\n\n");
        first_section_ = false;
        out_.push(heading + ":", StyleRole::Header).push("\n");
        body();
    }

    void write_subcommands() {
        std::vector<const Command*> shown;
        std::size_t longest = 2;
        for (const Command& child : command_.subcommands()) {
            if (child.is_hidden()) continue;
            shown.push_back(&child);
            longest = std::max(longest, child.name().size());
        }
        // One row that does not fit moves the help of all rows to the next line, which keeps the
        // section uniform.
        const bool next_line = std::any_of(shown.begin(), shown.end(), [&](const Command* child) {
            return wraps(child->about().size() + subcommand_notes(*child).size(), longest);
        });
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i != 0) out_.push("\n");
            out_.push(tab).push(shown[i]->name(), StyleRole::Literal);
            // With a longest name of 5, "run" gets 5 + 2 - 3 = 4 blanks. After the tab its help
            // starts at column 9, the same longest + 4 that write_help_text uses as indent.
            if (!next_line) out_.push(spaces(longest + tab_width - shown[i]->name().size()));
            write_help_text(nullptr, shown[i]->about(), subcommand_notes(*shown[i]), next_line, longest);
        }
    }

    static std::string subcommand_notes(const Command& child) {
        const auto aliases = child.visible_aliases();
        return aliases.empty() ? "" : "[aliases: " + join(aliases, ", ") + "]";
    }

    // Help moves below only if names take more than 40 columns and the help exceeds the rest. A
    // longest name of 36 takes 40 and stays; 37 takes 41, so help over 59 characters moves. The
    // first test also keeps the unsigned subtraction from wrapping around.
    bool wraps(std::size_t help_width, std::size_t longest) const {
        const std::size_t taken = longest + tab_width * 2;
        return terminal_width >= taken && static_cast<double>(taken) / terminal_width > 0.40 &&
               help_width > terminal_width - taken;
    }

    // An option reserves room for the short name or for the blanks that write_arg puts in its
    // place; a positional starts right after the tab.
    static std::size_t column_width(const Arg& arg) {
        const std::size_t width = arg.display().width();
        return arg.is_positional() ? width : width + short_size;
    }

    void write_args(const std::vector<const Arg*>& args) {
        std::size_t longest = 2;
        for (const Arg* arg : args) {
            // A flag with only a short name is left out of the measure, since its dash and letter
            // fit the starting value of 2.
            if (arg->takes_values() || arg->long_name() || arg->short_name() == 0) {
                longest = std::max(longest, column_width(*arg));
            }
        }
        // Long help always goes below the names; in short help a single row that does not fit
        // decides for the whole section.
        const bool next_line = use_long_ || std::any_of(args.begin(), args.end(), [&](const Arg* arg) {
                                   return wraps(arg->help().size() + notes(*arg).size(), longest);
                               });
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i != 0) out_.push(next_line && use_long_ ? "\n\n" : "\n");
            write_arg(*args[i], next_line, longest);
        }
    }

    void write_arg(const Arg& arg, bool next_line, std::size_t longest) {
        StyledText names(tab);
        if (arg.short_name() != 0) {
            names.push(std::string("-") + arg.short_name(), StyleRole::Literal);
            if (arg.long_name()) names.push(", ");
        } else if (arg.long_name()) {
            // Stands in for a missing short name, so that long names line up below each other.
            names.push("    ");
        }
        if (arg.long_name()) names.push("--" + *arg.long_name(), StyleRole::Literal);
        names.push(arg.suffix());
        out_.push(names);
        const std::size_t column = longest + tab_width * 2;
        // The width of names includes the leading tab. With a longest of 10 the column is 14, and
        // names 8 wide get 6 blanks. The comparison guards the unsigned subtraction against names
        // wider than the column.
        if (!next_line && names.width() < column) out_.push(spaces(column - names.width()));
        // An argument that has only long help shows it in short help too, rather than nothing.
        const std::string& text = use_long_ && !arg.long_help().empty() ? arg.long_help()
                                  : !arg.help().empty()                 ? arg.help()
                                                                        : arg.long_help();
        write_help_text(&arg, text, notes(arg), next_line, longest);
    }

    // The bracketed notes after an argument's help: environment, default, aliases, values.
    std::string notes(const Arg& arg) const {
        std::vector<std::string> parts;
        // A variable that is not set still shows, as "[env: NAME=]".
        if (arg.env_name()) parts.push_back("[env: " + *arg.env_name() + "=" + arg.env_value().value_or("") + "]");
        if (arg.takes_values() && !arg.default_values().empty()) {
            std::vector<std::string> shown;
            for (const std::string& value : arg.default_values())
                shown.push_back(quoted_if_spaced(value));
            // Defaults "a" and "b c" appear as [default: a "b c"], so the quotes show where a
            // value ends.
            parts.push_back("[default: " + join(shown, " ") + "]");
        }
        std::vector<std::string> aliases;
        for (const LongAlias& alias : arg.aliases()) {
            if (alias.visible) aliases.push_back("--" + alias.name);
        }
        if (!aliases.empty()) parts.push_back("[aliases: " + join(aliases, ", ") + "]");
        const auto values = visible_names(listed_values(arg));
        // Left out when write_possible_values is going to list the same values with their help.
        if (!values.empty() && !(use_long_ && shows_possible_value_help(arg))) {
            std::vector<std::string> shown;
            for (const std::string& value : values)
                shown.push_back(quoted_if_spaced(value));
            parts.push_back("[possible values: " + join(shown, ", ") + "]");
        }
        return join(parts, use_long_ ? "\n" : " ");
    }

    void write_help_text(const Arg* arg, const std::string& about, const std::string& notes, bool next_line,
                         std::size_t longest) {
        // The column where the help text begins, used to align its further lines.
        const std::size_t indent = next_line ? tab_width + 8 : longest + tab_width * 2;
        StyledText help(about);
        if (!notes.empty()) {
            // Long help separates an argument's notes by a blank line; subcommands, which pass no
            // argument, keep them on the same line.
            if (!about.empty()) help.push(use_long_ && arg != nullptr ? "\n\n" : " ");
            help.push(notes);
        }
        const bool values_follow = arg != nullptr && use_long_ && shows_possible_value_help(*arg);
        // Leaving here avoids an indented but empty line under the name.
        if (help.empty() && !values_follow) return;
        if (next_line) out_.push("\n").push(tab).push(next_line_indent);
        help.indent_lines(spaces(indent));
        out_.push(help);
        if (values_follow) write_possible_values(*arg, indent, !help.empty());
    }

    void write_possible_values(const Arg& arg, std::size_t indent, bool after_help) {
        std::size_t longest = 0;
        const auto values = listed_values(arg);
        for (const PossibleValue& value : values) {
            if (!value.hidden) longest = std::max(longest, value.name.size());
        }
        // Without preceding help the output already stands at the right column, because long help
        // has moved to its own line before this call.
        if (after_help) out_.push("\n\n" + spaces(indent));
        out_.push("Possible values:");
        for (const PossibleValue& value : values) {
            if (value.hidden) continue;
            StyledText line;
            line.push(value.name, StyleRole::Literal);
            // The padding follows the colon: with "always" as longest name, "auto" gets two more
            // blanks and both descriptions start in the same column.
            if (!value.help.empty()) line.push(": " + spaces(longest - value.name.size())).push(value.help);
            // Two columns more than the list itself, for the "- " in front of the name.
            line.indent_lines(spaces(indent + 2));
            out_.push("\n" + spaces(indent) + "- ").push(line);
        }
    }

    const Command& command_;
    bool use_long_;
    bool first_section_ = true;
    StyledText out_;
};

} // namespace

StyledText render_help(const Command& command, bool use_long) {
    // The layout is settled once here. A long request with nothing long to show becomes short help
    // in full, including its compact rows.
    return HelpWriter(command, use_long && long_help_exists(command)).write();
}

StyledText render_version(const Command& command) {
    StyledText out(command.name() + " " + command.version().value_or(""));
    return out.push("\n");
}

} // namespace bundra::cli
