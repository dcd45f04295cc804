/*
 * Turns the words after the program name into matches, one command level at a time. A level reads
 * its words from left to right and sorts each into subcommand, flag or value; values gather in a
 * pending occurrence until it is closed, checked, parsed and stored. A subcommand name hands all
 * remaining words to a nested parser. At its end each level fills gaps from the environment, then
 * from defaults, and is validated. When all levels are done, the values of global arguments are
 * shared among them.
 */
#include "cli/parser/parser.hpp"

#include "cli/parser/error_builders.hpp"
#include "cli/parser/suggestions.hpp"
#include "cli/parser/usage.hpp"
#include "cli/parser/validator.hpp"

#include <algorithm>
#include <span>

namespace bundra::cli {

namespace {

using ParseOutcome = std::expected<void, ParseError>;

// How the argument was written. It matters for the help action, where the long form asks for long
// help; positionals, environment values and defaults use None.
enum class Identifier { None, Short, Long };

// Whether a word was consumed as a flag or option, or must be tried as a value.
enum class Step { Consumed, MaybeValue };

// Empty pieces are kept: with a comma, "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
// Without a delimiter the words pass through unchanged.
std::vector<std::string> split_values(std::vector<std::string> raw, std::optional<char> delimiter) {
    if (!delimiter) return raw;
    std::vector<std::string> split;
    for (const std::string& value : raw) {
        std::size_t start = 0;
        for (std::size_t at = value.find(*delimiter); at != std::string::npos; at = value.find(*delimiter, start)) {
            split.push_back(value.substr(start, at - start));
            start = at + 1;
        }
        split.push_back(value.substr(start));
    }
    return split;
}

// Parses the words of one command level; a chosen subcommand is parsed by a nested instance.
class LevelParser {
public:
    LevelParser(const Command& command, std::span<const std::string> words) : command_(command), words_(words) {}

    std::expected<Matches, ParseError> run() {
        while (cursor_ < words_.size()) {
            const std::string& word = words_[cursor_++];
            // Subcommand names count only while no argument is waiting for values. In "--name
            // build", with an option that takes a value, "build" is that value and not a
            // subcommand.
            if (!trailing_ && state_ == State::ValuesDone) {
                if (const Command* child = command_.find_subcommand(word)) return finish_with(*child);
            }
            // After the escape no word is tried as a flag, whatever it starts with.
            auto step = trailing_ ? Step::MaybeValue : try_flag(word);
            if (!step) return std::unexpected(std::move(step.error()));
            if (*step == Step::Consumed) continue;
            ParseOutcome taken = state_ == State::Option && !trailing_ ? add_option_value(word) : take_positional(word);
            if (!taken) return std::unexpected(std::move(taken.error()));
        }
        return finish();
    }

private:
    // Option means the pending option still accepts words, Positional that a multi-value
    // positional is open, and ValuesDone that nothing is waiting.
    enum class State { ValuesDone, Option, Positional };

    // One occurrence being collected, its words still unparsed.
    struct Pending {
        const Arg* arg;
        std::vector<std::string> raw;
        Identifier identifier;
    };

    // While such an argument is open, words with a dash are its values, even if they name a known
    // flag.
    bool pending_allows_hyphens() const {
        return state_ != State::ValuesDone && state_arg_ != nullptr && state_arg_->allows_hyphen_values();
    }

    // Null once every positional has been filled.
    const Arg* next_positional() const {
        const auto positionals = command_.positionals();
        return pos_counter_ < positionals.size() ? positionals[pos_counter_] : nullptr;
    }

    bool next_positional_allows_hyphens() const {
        const Arg* positional = next_positional();
        return positional != nullptr && positional->allows_hyphen_values();
    }

    std::expected<Step, ParseError> try_flag(const std::string& word) {
        if (word == "--") {
            // An open argument that accepts hyphens takes even the escape as a plain value.
            if (pending_allows_hyphens()) return Step::MaybeValue;
            // The open occurrence ends here, so an option that still lacks its value is refused
            // before the remaining words are read.
            if (ParseOutcome resolved = resolve_pending(); !resolved)
                return std::unexpected(std::move(resolved.error()));
            trailing_ = true;
            state_ = State::ValuesDone;
            return Step::Consumed;
        }
        if (word.starts_with("--")) return parse_long(std::string_view(word).substr(2));
        // A lone "-" names no flag and goes on as a value.
        if (word.size() > 1 && word.front() == '-') return parse_short(std::string_view(word).substr(1));
        return Step::MaybeValue;
    }

    std::expected<Step, ParseError> parse_long(std::string_view text) {
        if (pending_allows_hyphens()) return Step::MaybeValue;
        // Only the first equals sign splits: "--out=a=b" gives the name "out" and the value "a=b".
        // Without one the whole text is the name.
        const std::size_t equals = text.find('=');
        const std::string name(text.substr(0, equals));
        const Arg* arg = command_.find_long(name);
        if (arg == nullptr) {
            // A known name wins over the positional; only an unknown one may become the value of a
            // positional that accepts hyphens.
            if (next_positional_allows_hyphens()) return Step::MaybeValue;
            return std::unexpected(unknown_long(name));
        }
        valid_arg_found_ = true;
        if (equals != std::string_view::npos) {
            const std::string attached(text.substr(equals + 1));
            // A flag refuses any attached text, including the empty text of "--flag=".
            if (!arg->takes_values()) {
                return std::unexpected(errors::too_many_values(command_, attached, *arg, usage_of_used()));
            }
            // An attached value closes the occurrence at once, so following words are not added to
            // it. Empty text after the sign still counts as one value.
            return consumed(react(*arg, {attached}, ValueSource::CommandLine, Identifier::Long));
        }
        if (arg->takes_values()) return consumed(start_option(*arg, Identifier::Long));
        return consumed(react(*arg, {}, ValueSource::CommandLine, Identifier::Long));
    }

    std::expected<Step, ParseError> parse_short(std::string_view cluster) {
        if (pending_allows_hyphens()) return Step::MaybeValue;
        // One unknown character makes the whole word a value, if the next positional accepts
        // hyphens. "-5" is then a number, unless 5 is a defined short name.
        const bool unknown_inside =
            std::any_of(cluster.begin(), cluster.end(), [&](char c) { return command_.find_short(c) == nullptr; });
        if (next_positional_allows_hyphens() && unknown_inside) return Step::MaybeValue;
        for (std::size_t i = 0; i < cluster.size(); ++i) {
            const Arg* arg = command_.find_short(cluster[i]);
            if (arg == nullptr) {
                const std::string shown = std::string("-") + cluster[i];
                return std::unexpected(errors::unknown_argument(command_, shown, std::nullopt, escape_suggested(true),
                                                                usage_with_title(command_, {}, {})));
            }
            valid_arg_found_ = true;
            if (!arg->takes_values()) {
                if (ParseOutcome reacted = react(*arg, {}, ValueSource::CommandLine, Identifier::Short); !reacted) {
                    return std::unexpected(std::move(reacted.error()));
                }
                continue;
            }
            // The first option that takes values claims the rest of the cluster. In "-vofile" the
            // flag v is stored, then o receives "file"; "-o=file" gives the same value, since one
            // equals sign is dropped.
            std::string_view rest = cluster.substr(i + 1);
            if (rest.starts_with('=')) rest.remove_prefix(1);
            if (rest.empty()) return consumed(start_option(*arg, Identifier::Short));
            return consumed(react(*arg, {std::string(rest)}, ValueSource::CommandLine, Identifier::Short));
        }
        state_ = State::ValuesDone;
        return Step::Consumed;
    }

    std::expected<Step, ParseError> consumed(ParseOutcome outcome) {
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        return Step::Consumed;
    }

    ParseOutcome start_option(const Arg& arg, Identifier identifier) {
        // The previous argument must be stored before its slot is reused. With "--a --b x" this is
        // where a, having no words, is checked against its value range.
        if (ParseOutcome resolved = resolve_pending(); !resolved) return resolved;
        pending_ = Pending{&arg, {}, identifier};
        state_ = State::Option;
        state_arg_ = &arg;
        return {};
    }

    ParseOutcome add_option_value(const std::string& word) {
        // In the Option state a pending occurrence always exists, as start_option sets both and
        // resolve_pending clears both. A full option is stored at once, so that the next word is
        // free again.
        pending_->raw.push_back(word);
        if (pending_->arg->num_args().accepts_more(pending_->raw.size())) return {};
        return resolve_pending();
    }

    ParseOutcome take_positional(const std::string& word) {
        const Arg* positional = next_positional();
        if (positional == nullptr) {
            if (ParseOutcome resolved = resolve_pending(); !resolved) return resolved;
            return std::unexpected(unmatched_word(word));
        }
        // From its first word on, such a positional takes everything that follows, including
        // flags, the escape and subcommand names.
        if (positional->is_trailing_var_arg()) trailing_ = true;
        // A flag between the words of a multi-value positional closes its first group. The next
        // word then opens a second occurrence, which is appended or refused as used twice,
        // depending on the action.
        if (!pending_ || pending_->arg != positional) {
            if (ParseOutcome resolved = resolve_pending(); !resolved) return resolved;
            pending_ = Pending{positional, {}, Identifier::None};
        }
        pending_->raw.push_back(word);
        valid_arg_found_ = true;
        // A multi-value positional stays open and the counter does not move, so it receives all
        // further values of this level. A single one is stored immediately and the next takes its
        // turn.
        if (positional->is_multiple()) {
            state_ = State::Positional;
            state_arg_ = positional;
            return {};
        }
        ++pos_counter_;
        return resolve_pending();
    }

    ParseOutcome resolve_pending() {
        state_ = State::ValuesDone;
        state_arg_ = nullptr;
        if (!pending_) return {};
        // The slot is emptied before react runs, because react calls this method again for
        // command-line values and would otherwise recurse without end.
        Pending pending = std::move(*pending_);
        pending_.reset();
        return react(*pending.arg, std::move(pending.raw), ValueSource::CommandLine, pending.identifier);
    }

    // Stores the values of one occurrence, or performs the argument's display action.
    ParseOutcome react(const Arg& arg, std::vector<std::string> raw, ValueSource source, Identifier identifier) {
        // Storing the open argument first keeps occurrences in command-line order. Environment
        // values and defaults arrive only after finish has closed it.
        if (source == ValueSource::CommandLine) {
            if (ParseOutcome resolved = resolve_pending(); !resolved) return resolved;
        }
        switch (arg.action()) {
        // Display actions leave through the error result, so the remaining words are not read and
        // nothing is validated.
        case ArgAction::Help: return std::unexpected(errors::help(command_, identifier == Identifier::Long));
        case ArgAction::HelpShort: return std::unexpected(errors::help(command_, false));
        case ArgAction::HelpLong: return std::unexpected(errors::help(command_, true));
        case ArgAction::Version: return std::unexpected(errors::version(command_));
        case ArgAction::Count: return count(arg, std::move(raw), source);
        case ArgAction::SetTrue:
            // A bare flag means "true"; the environment or a default brings its own text, which
            // goes through the same value parser.
            if (raw.empty()) raw.push_back("true");
            if (matches_.contains_id(arg.id())) return std::unexpected(used_twice(arg));
            return store(arg, std::move(raw), source, false);
        case ArgAction::Set:
        case ArgAction::Append: break;
        }
        // The count is checked on words as typed, before splitting. With a comma delimiter "a,b"
        // counts as one word although it later yields two values.
        if (ParseOutcome counted = check_value_count(arg, raw); !counted) return counted;
        if (raw.empty()) raw = arg.default_missing_values();
        raw = split_values(std::move(raw), arg.value_delimiter());
        if (arg.action() == ArgAction::Set && matches_.contains_id(arg.id())) return std::unexpected(used_twice(arg));
        return store(arg, std::move(raw), source, arg.action() == ArgAction::Append);
    }

    // Each use replaces the stored number by one more, so "-vvv" stores 1, 2 and then 3. It stops
    // at 255, where the byte would wrap to 0. Values from other sources are parsed as text instead
    // of being counted.
    ParseOutcome count(const Arg& arg, std::vector<std::string> raw, ValueSource source) {
        if (source != ValueSource::CommandLine) return store(arg, std::move(raw), source, false);
        const std::uint8_t previous = matches_.get_count(arg.id());
        MatchedArg matched{ValueSource::CommandLine,
                           {{AnyValue::of<std::uint8_t>(previous == 255 ? 255 : previous + 1)}}};
        matches_.insert(arg.id(), std::move(matched));
        return {};
    }

    // Having no words where some are needed gets its own error. A fixed range of 2 with 1 or 3
    // words reports a wrong number, while a range of 1 to 3 with 4 words reports too many and
    // names the last word.
    ParseOutcome check_value_count(const Arg& arg, const std::vector<std::string>& raw) {
        const ValueRange& range = arg.num_args();
        if (range.min > 0 && raw.empty()) return std::unexpected(errors::empty_value(command_, arg));
        if (raw.size() < range.min || (range.min == range.max && raw.size() != range.min)) {
            return std::unexpected(
                errors::wrong_number_of_values(command_, arg, raw.size(), usage_with_title(command_, {}, {})));
        }
        if (raw.size() > range.max) {
            return std::unexpected(
                errors::too_many_values(command_, raw.back(), arg, usage_with_title(command_, {}, {})));
        }
        return {};
    }

    ParseOutcome store(const Arg& arg, std::vector<std::string> raw, ValueSource source, bool append) {
        // All words are parsed before the matches change, so a rejected word leaves no partial
        // occurrence behind.
        std::vector<AnyValue> occurrence;
        for (const std::string& word : raw) {
            auto parsed = arg.parser().parse(word, source);
            if (!parsed) return std::unexpected(errors::rejected_value(command_, arg, word, parsed.error()));
            occurrence.push_back(std::move(*parsed));
        }
        // Appending extends the entry of an earlier use; otherwise a fresh entry replaces what was
        // there. An occurrence without values is stored too and makes the argument count as
        // present.
        MatchedArg* matched = append ? matches_.find(arg.id()) : nullptr;
        if (matched == nullptr) matched = &matches_.insert(arg.id(), MatchedArg{source, {}});
        matched->occurrences.push_back(std::move(occurrence));
        return {};
    }

    ParseError used_twice(const Arg& arg) const {
        return errors::used_twice(command_, arg, usage_with_title(command_, {}, {}));
    }

    // The hint makes sense only if a positional exists to receive the word and the escape has not
    // been used yet.
    bool escape_suggested(bool looks_like_flag) const {
        return !trailing_ && !command_.positionals().empty() && looks_like_flag;
    }

    // The usage line is built from the arguments the user has given so far, plus those about to be
    // suggested.
    StyledText usage_of_used(std::vector<std::string> extra = {}) const {
        std::vector<std::string> used = explicit_ids(command_, matches_, true);
        used.insert(used.end(), extra.begin(), extra.end());
        return usage_with_title(command_, used, required_graph(command_));
    }

    ParseError unknown_long(const std::string& name) const {
        std::vector<std::string> longs;
        for (const Arg& arg : command_.args()) {
            if (arg.long_name()) longs.push_back(*arg.long_name());
            for (const LongAlias& alias : arg.aliases())
                longs.push_back(alias.name);
        }
        const auto similar = similar_candidates(name, longs);
        std::optional<std::string> suggestion;
        std::vector<std::string> extra;
        if (!similar.empty()) {
            suggestion = "--" + similar.back();
            // The candidates are names and aliases of this same command, so the lookup relies on
            // finding each of them; the result is not tested for null.
            extra.push_back(command_.find_long(similar.back())->id());
        }
        const auto positionals = command_.positionals();
        const bool captures = std::any_of(positionals.begin(), positionals.end(),
                                          [](const Arg* arg) { return arg->is_trailing_var_arg(); });
        // A suggestion normally replaces the escape hint. Both are given if a trailing positional
        // exists, because the word may have been meant for it.
        const bool escape = (!suggestion || captures) && escape_suggested(true);
        return errors::unknown_argument(command_, "--" + name, suggestion, escape, usage_of_used(extra));
    }

    ParseError unmatched_word(const std::string& word) const {
        const bool looks_like_flag = word.size() > 1 && word.front() == '-';
        const bool escape = escape_suggested(looks_like_flag);
        const StyledText usage = usage_with_title(command_, {}, {});
        // A word close to a subcommand name is reported as a misspelt one. Without a near match it
        // still counts as a subcommand if the command takes no positionals, and otherwise as an
        // unexpected argument.
        if (!command_.subcommands().empty()) {
            const auto similar = similar_candidates(word, errors::subcommand_names(command_));
            if (!similar.empty()) return errors::unrecognized_subcommand(command_, word, similar, escape, usage);
            if (command_.positionals().empty())
                return errors::unrecognized_subcommand(command_, word, {}, false, usage);
        }
        return errors::unknown_argument(command_, word, std::nullopt, escape, usage);
    }

    // `help NAME...` shows the long help of the command the names lead to.
    ParseError help_for(std::span<const std::string> names) const {
        // Without names this level's own help is shown. A wrong name is reported against the
        // deepest command reached, so its usage fits that command.
        const Command* target = &command_;
        for (const std::string& name : names) {
            const Command* child = target->find_subcommand(name);
            if (child == nullptr) {
                return errors::unrecognized_subcommand(*target, name, {}, false, usage_with_title(*target, {}, {}));
            }
            target = child;
        }
        return errors::help(*target, true);
    }

    std::expected<Matches, ParseError> finish_with(const Command& child) {
        // Help is answered before the pending argument or required arguments are looked at, so it
        // works on an incomplete command line.
        if (child.is_help_subcommand()) return std::unexpected(help_for(words_.subspan(cursor_)));
        if (ParseOutcome resolved = resolve_pending(); !resolved) return std::unexpected(std::move(resolved.error()));
        // The child gets every remaining word and is completed and validated first, so its errors
        // come before those of this level.
        auto child_matches = LevelParser(child, words_.subspan(cursor_)).run();
        if (!child_matches) return child_matches;
        // Stored under the defined name, even if the user typed an alias.
        matches_.set_subcommand(child.name(), std::move(*child_matches));
        return finish();
    }

    std::expected<Matches, ParseError> finish() {
        if (ParseOutcome resolved = resolve_pending(); !resolved) return std::unexpected(std::move(resolved.error()));
        // Each pass skips ids that already have a value, so the order of the passes sets the
        // precedence: command line, environment, then defaults.
        for (const Arg& arg : command_.args()) {
            if (matches_.contains_id(arg.id()) || !arg.env_value()) continue;
            // The variable's text enters as a single word; a delimiter can still split it into
            // several values.
            if (ParseOutcome stored = react(arg, {*arg.env_value()}, ValueSource::EnvVariable, Identifier::None);
                !stored) {
                return std::unexpected(std::move(stored.error()));
            }
        }
        for (const Arg& arg : command_.args()) {
            if (matches_.contains_id(arg.id()) || arg.default_values().empty()) continue;
            if (ParseOutcome stored = react(arg, arg.default_values(), ValueSource::DefaultValue, Identifier::None);
                !stored) {
                return std::unexpected(std::move(stored.error()));
            }
        }
        // Validation comes last, when values from all three sources are in place.
        if (ParseOutcome valid = validate_level(command_, matches_); !valid)
            return std::unexpected(std::move(valid.error()));
        // Matches can only be moved, and a member is not moved implicitly on return. The parser is
        // used up afterwards.
        return std::move(matches_);
    }

    const Command& command_;
    std::span<const std::string> words_;
    // Index of the next unread word. When a subcommand is found it already points past the name.
    std::size_t cursor_ = 0;
    Matches matches_;
    State state_ = State::ValuesDone;
    // The argument that state_ refers to, null when nothing is waiting.
    const Arg* state_arg_ = nullptr;
    std::optional<Pending> pending_;
    // Number of single-value positionals filled so far, and the index of the next one.
    std::size_t pos_counter_ = 0;
    // Set by the escape or by a trailing positional and not cleared again within the level.
    bool trailing_ = false;
    bool valid_arg_found_ = false;
};

// Walks the whole command tree, including subcommands that were not chosen, and keeps each id
// once.
void collect_global_ids(const Command& command, std::vector<std::string>& ids) {
    for (const Arg& arg : command.args()) {
        if (arg.is_global() && std::find(ids.begin(), ids.end(), arg.id()) == ids.end()) ids.push_back(arg.id());
    }
    for (const Command& child : command.subcommands())
        collect_global_ids(child, ids);
}

using GlobalValues = std::vector<std::pair<std::string, MatchedArg>>;

// Walks down collecting each global's winning value (a deeper level wins unless its source
// is weaker), then gives every level on the way back the winners.
void share_globals(Matches& level, const std::vector<std::string>& global_ids, GlobalValues& winners) {
    for (const std::string& id : global_ids) {
        const MatchedArg* found = level.find(id);
        if (found == nullptr) continue;
        auto winner =
            std::find_if(winners.begin(), winners.end(), [&](const auto& entry) { return entry.first == id; });
        if (winner == winners.end()) {
            winners.emplace_back(id, *found);
        } else if (!(winner->second.source > found->source)) {
            // Equal sources let the deeper value win. A default in the subcommand therefore does
            // not displace a value typed before the subcommand name.
            winner->second = *found;
        }
    }
    // The recursion runs before the write-back, so the winners are final when the deepest level,
    // and then each level above, receives them. A level gets them even if it had no value of its
    // own.
    if (Matches* child = level.subcommand_matches()) share_globals(*child, global_ids, winners);
    for (const auto& [id, matched] : winners)
        level.insert(id, matched);
}

} // namespace

std::expected<Matches, ParseError> parse_command_line(Command& root, const std::vector<std::string>& words) {
    // Building comes first because parsing and the search for global ids both read the finished
    // definitions.
    root.build();
    auto matches = LevelParser(root, words).run();
    if (!matches) return matches;
    std::vector<std::string> global_ids;
    collect_global_ids(root, global_ids);
    GlobalValues winners;
    // Levels were validated one by one before this point, so a shared value does not take part in
    // another level's checks.
    share_globals(*matches, global_ids, winners);
    return matches;
}

} // namespace bundra::cli
