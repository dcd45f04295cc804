#pragma once

#include "cli/parser/styled_text.hpp"
#include "cli/parser/value_parser.hpp"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace bundra::cli {

enum class ArgAction {
    Set,       // one occurrence of its values; a second occurrence is an error
    Append,    // every occurrence adds its values
    SetTrue,   // a flag: true when given, false by default
    Count,     // a flag counted per occurrence (std::uint8_t)
    Help,      // short help for `-h`, long help for `--help`
    HelpShort, // short help
    HelpLong,  // long help
    Version,   // "{name} {version}"
};

// How many values one occurrence takes.
struct ValueRange {
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
    std::size_t min = 1;
    std::size_t max = 1;

    bool takes_values() const { return max != 0; }
    bool accepts_more(std::size_t current) const { return current < max; }
};

// A long name or an alias of one; visible aliases are listed in help.
struct LongAlias {
    std::string name;
    bool visible = false;
};

// One argument of a command: a flag, an option with values or a positional (an argument
// with neither a short nor a long name). Built fluently; the command completes it.
class Arg {
public:
    explicit Arg(std::string id) : id_(std::move(id)) {}

    Arg& short_name(char name);
    Arg& long_name(std::string name);
    Arg& alias(std::string name);
    Arg& visible_alias(std::string name);
    Arg& value_name(std::string name);
    Arg& help(std::string text);
    Arg& long_help(std::string text);
    Arg& help_heading(std::string heading);
    Arg& action(ArgAction action);
    Arg& num_args(std::size_t count) { return num_args(count, count); }
    Arg& num_args(std::size_t min, std::size_t max);
    Arg& value_delimiter(char delimiter);
    Arg& default_value(std::string value);
    Arg& default_missing_value(std::string value);
    // Reads the variable now: the value in force when the tree is built is the one used.
    Arg& env(std::string variable);
    Arg& required(bool yes = true);
    Arg& global(bool yes = true);
    Arg& hide(bool yes = true);
    Arg& requires_arg(std::string id);
    Arg& conflicts_with(std::string id);
    Arg& group(std::string id);
    Arg& value_parser(ValueParser parser);
    Arg& allow_hyphen_values(bool yes = true);
    Arg& trailing_var_arg(bool yes = true);

    // Fills in what the settings imply: action, value count, parser, flag defaults.
    void complete();

    const std::string& id() const { return id_; }
    char short_name() const { return short_; }
    const std::optional<std::string>& long_name() const { return long_; }
    const std::vector<LongAlias>& aliases() const { return aliases_; }
    bool answers_to_long(std::string_view name) const;
    const std::string& help() const { return help_; }
    const std::string& long_help() const { return long_help_; }
    const std::optional<std::string>& help_heading() const { return help_heading_; }
    ArgAction action() const { return *action_; }
    const ValueRange& num_args() const { return *num_args_; }
    std::optional<char> value_delimiter() const { return delimiter_; }
    const std::vector<std::string>& default_values() const { return defaults_; }
    const std::vector<std::string>& default_missing_values() const { return default_missing_; }
    const std::optional<std::string>& env_name() const { return env_name_; }
    const std::optional<std::string>& env_value() const { return env_value_; }
    bool is_required() const { return required_; }
    bool is_global() const { return global_; }
    bool is_hidden() const { return hidden_; }
    const std::vector<std::string>& requirements() const { return requires_; }
    const std::vector<std::string>& conflicts() const { return conflicts_; }
    const std::vector<std::string>& groups() const { return groups_; }
    const ValueParser& parser() const { return *parser_; }
    bool allows_hyphen_values() const { return allow_hyphen_values_; }
    bool is_trailing_var_arg() const { return trailing_var_arg_; }

    bool is_positional() const { return short_ == 0 && !long_; }
    bool takes_values() const { return num_args().takes_values(); }
    // A positional that keeps taking words, one occurrence after another.
    bool is_multiple() const { return action() == ArgAction::Append || num_args().max > 1; }
    const std::string& value_name() const { return value_name_; }

    // "--long <VALUE>", "-s", "[NAME]": the form errors and usage use. `required` overrides
    // whether a positional shows in angle brackets.
    StyledText display(std::optional<bool> required = std::nullopt) const;
    std::string plain_display() const { return display().plain(); }
    // The value part after the name: " <VALUE>", " [<VALUE>...]", "<NAME>".
    StyledText suffix(std::optional<bool> required = std::nullopt) const;

private:
    std::string rendered_value(bool required) const;

    std::string id_;
    char short_ = 0;
    std::optional<std::string> long_;
    std::vector<LongAlias> aliases_;
    std::string value_name_;
    std::string help_;
    std::string long_help_;
    std::optional<std::string> help_heading_;
    std::optional<ArgAction> action_;
    std::optional<ValueRange> num_args_;
    std::optional<char> delimiter_;
    std::vector<std::string> defaults_;
    std::vector<std::string> default_missing_;
    std::optional<std::string> env_name_;
    std::optional<std::string> env_value_;
    bool required_ = false;
    bool global_ = false;
    bool hidden_ = false;
    std::vector<std::string> requires_;
    std::vector<std::string> conflicts_;
    std::vector<std::string> groups_;
    std::optional<ValueParser> parser_;
    bool allow_hyphen_values_ = false;
    bool trailing_var_arg_ = false;
};

} // namespace bundra::cli
