/*
 * Describes one command-line argument, matches its long names and renders it for display. The
 * setters fill in the description and return the argument itself, so calls can be chained.
 * `complete` then derives what was left unset and has to follow them, since it decides from the
 * names, value range and action they gave. Rendering is layered: `display` puts the name in front
 * of `suffix`, which takes its placeholders from `rendered_value`.
 */
#include "cli/parser/arg.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace bundra::cli {

namespace {

std::string upper_case(std::string text) {
    // The `unsigned char` matters: `std::toupper` is undefined for negative values other than EOF,
    // which a plain `char` may hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool is_flag_action(ArgAction action) { return action != ArgAction::Set && action != ArgAction::Append; }

// Counts occurrences; the default is zero, every further occurrence adds one.
ValueParser count_parser() {
    return ValueParser([](std::string_view word, ValueSource) -> ParseResult {
        const auto count = parse_u64(word);
        // The bound is what fits the `uint8_t` below: 255 passes, 256 is refused, and a word that
        // is no number gets the same error.
        if (!count || *count > 255) return std::unexpected(ValueError::validation(StyledText("count out of range")));
        return AnyValue::of(static_cast<std::uint8_t>(*count));
    });
}

} // namespace

Arg& Arg::short_name(char name) {
    short_ = name;
    return *this;
}

Arg& Arg::long_name(std::string name) {
    long_ = std::move(name);
    return *this;
}

Arg& Arg::alias(std::string name) {
    // Both kinds of alias go in one list and match alike; only this flag tells them apart.
    aliases_.push_back({std::move(name), false});
    return *this;
}

Arg& Arg::visible_alias(std::string name) {
    aliases_.push_back({std::move(name), true});
    return *this;
}

Arg& Arg::value_name(std::string name) {
    value_name_ = std::move(name);
    return *this;
}

Arg& Arg::help(std::string text) {
    help_ = std::move(text);
    return *this;
}

Arg& Arg::long_help(std::string text) {
    long_help_ = std::move(text);
    return *this;
}

Arg& Arg::help_heading(std::string heading) {
    help_heading_ = std::move(heading);
    return *this;
}

Arg& Arg::action(ArgAction action) {
    action_ = action;
    return *this;
}

Arg& Arg::num_args(std::size_t min, std::size_t max) {
    num_args_ = ValueRange{min, max};
    return *this;
}

Arg& Arg::value_delimiter(char delimiter) {
    delimiter_ = delimiter;
    return *this;
}

Arg& Arg::default_value(std::string value) {
    // Adds to the list rather than replacing it, so a second call gives a second default.
    defaults_.push_back(std::move(value));
    return *this;
}

Arg& Arg::default_missing_value(std::string value) {
    default_missing_.push_back(std::move(value));
    return *this;
}

Arg& Arg::env(std::string variable) {
    // Read when the argument is defined, so a later change to the environment is not seen. A
    // variable set to nothing still counts as a value; only an unset one leaves none.
    const char* value = std::getenv(variable.c_str());
    env_value_ = value == nullptr ? std::nullopt : std::optional<std::string>(value);
    env_name_ = std::move(variable);
    return *this;
}

Arg& Arg::required(bool yes) {
    required_ = yes;
    return *this;
}

Arg& Arg::global(bool yes) {
    global_ = yes;
    return *this;
}

Arg& Arg::hide(bool yes) {
    hidden_ = yes;
    return *this;
}

Arg& Arg::requires_arg(std::string id) {
    requires_.push_back(std::move(id));
    return *this;
}

Arg& Arg::conflicts_with(std::string id) {
    conflicts_.push_back(std::move(id));
    return *this;
}

Arg& Arg::group(std::string id) {
    groups_.push_back(std::move(id));
    return *this;
}

Arg& Arg::value_parser(ValueParser parser) {
    parser_ = std::move(parser);
    return *this;
}

Arg& Arg::allow_hyphen_values(bool yes) {
    allow_hyphen_values_ = yes;
    return *this;
}

Arg& Arg::trailing_var_arg(bool yes) {
    trailing_var_arg_ = yes;
    return *this;
}

// The action is settled first because the default, the parser and the value count depend on it.
// What was set explicitly is kept, apart from a count's parser, so a second call changes nothing.
void Arg::complete() {
    if (!action_) {
        const bool no_values = num_args_ && num_args_->max == 0;
        const bool unbounded_positional = is_positional() && num_args_ && num_args_->max == ValueRange::unbounded;
        action_ = no_values ? ArgAction::SetTrue : unbounded_positional ? ArgAction::Append : ArgAction::Set;
    }
    if (*action_ == ArgAction::SetTrue) {
        if (defaults_.empty()) defaults_.push_back("false");
        if (!parser_) parser_ = bool_parser();
    }
    if (*action_ == ArgAction::Count) {
        if (defaults_.empty()) defaults_.push_back("0");
        // Replaces even a parser given earlier, so that the count is held as a `uint8_t`.
        parser_ = count_parser();
    }
    if (!num_args_) num_args_ = is_flag_action(*action_) ? ValueRange{0, 0} : ValueRange{1, 1};
    if (!parser_) parser_ = text_parser();
    if (value_name_.empty()) value_name_ = upper_case(id_);
}

bool Arg::answers_to_long(std::string_view name) const {
    if (long_ && *long_ == name) return true;
    return std::any_of(aliases_.begin(), aliases_.end(), [&](const LongAlias& alias) { return alias.name == name; });
}

std::string Arg::rendered_value(bool required) const {
    const ValueRange& range = num_args();
    // Brackets mark a positional that may be left out; an option's optional value gets its
    // brackets from `suffix` instead.
    const bool bracketed = is_positional() && (range.min == 0 || !required);
    std::string rendered;
    const std::size_t repeats = std::max<std::size_t>(range.min, 1);
    for (std::size_t i = 0; i < repeats; ++i) {
        if (i != 0) rendered += ' ';
        rendered += (bracketed ? "[" : "<") + value_name_ + (bracketed ? "]" : ">");
    }
    // For an option, a range of 2 to 2 gives `<FILE> <FILE>`, while 1 to 3 gives `<FILE>...`, as
    // the maximum exceeds what was written out.
    if (repeats < range.max || (is_positional() && action() == ArgAction::Append)) rendered += "...";
    return rendered;
}

StyledText Arg::suffix(std::optional<bool> required) const {
    StyledText out;
    // With a range of 0 to 1, an option `--color` is displayed as `--color [<WHEN>]`.
    const bool optional_value = takes_values() && !is_positional() && num_args().min == 0;
    if (takes_values() && !is_positional()) out.push(optional_value ? " [" : " ", StyleRole::Placeholder);
    if (takes_values() || is_positional()) {
        out.push(rendered_value(required.value_or(required_)), StyleRole::Placeholder);
    } else if (action() == ArgAction::Count) {
        out.push("...", StyleRole::Placeholder);
    }
    if (optional_value) out.push("]", StyleRole::Placeholder);
    return out;
}

// The long name wins over the short one; an argument with neither shows only its placeholder, such
// as `<FILE>`.
StyledText Arg::display(std::optional<bool> required) const {
    StyledText out;
    if (long_) {
        out.push("--" + *long_, StyleRole::Literal);
    } else if (short_ != 0) {
        out.push(std::string("-") + short_, StyleRole::Literal);
    }
    return out.push(suffix(required));
}

} // namespace bundra::cli
