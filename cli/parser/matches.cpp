/*
 * Keeps the values of one command level in a plain vector of id and value pairs, searched from the
 * front, so ids come out in the order they were first stored. The parser fills it through insert
 * and set_subcommand, and readers then query it or take values out. A chosen subcommand hangs
 * below as a nested result, which makes the whole a chain of levels.
 */
#include "cli/parser/matches.hpp"

#include <algorithm>

namespace bundra::cli {

// These members are defined here because the nested result type is still incomplete inside the
// class, and the owning pointer needs the full type to destroy it.
Matches::Matches() = default;
Matches::~Matches() = default;
Matches::Matches(Matches&&) noexcept = default;
Matches& Matches::operator=(Matches&&) noexcept = default;

// An absent id reads as false, but a stored value of another type throws an internal error.
bool Matches::get_flag(std::string_view id) const { return expect_value(id, try_get_one<bool>(id)).value_or(false); }

std::uint8_t Matches::get_count(std::string_view id) const {
    return expect_value(id, try_get_one<std::uint8_t>(id)).value_or(0);
}

std::optional<ValueSource> Matches::value_source(std::string_view id) const {
    const MatchedArg* matched = find(id);
    return matched == nullptr ? std::nullopt : std::optional<ValueSource>(matched->source);
}

std::vector<std::string> Matches::ids() const {
    std::vector<std::string> found;
    for (const auto& entry : args_)
        found.push_back(entry.first);
    return found;
}

std::optional<std::string> Matches::subcommand_name() const {
    return subcommand_ ? std::optional<std::string>(subcommand_->name) : std::nullopt;
}

const Matches* Matches::subcommand_matches() const { return subcommand_ ? &subcommand_->matches : nullptr; }

Matches* Matches::subcommand_matches() { return subcommand_ ? &subcommand_->matches : nullptr; }

std::optional<std::pair<std::string, Matches>> Matches::remove_subcommand() {
    if (!subcommand_) return std::nullopt;
    // Ownership leaves the member first, so a second call finds no subcommand.
    std::unique_ptr<SubcommandMatches> taken = std::move(subcommand_);
    return std::make_pair(std::move(taken->name), std::move(taken->matches));
}

const MatchedArg* Matches::find(std::string_view id) const {
    const auto found = std::find_if(args_.begin(), args_.end(), [&](const auto& entry) { return entry.first == id; });
    return found == args_.end() ? nullptr : &found->second;
}

MatchedArg* Matches::find(std::string_view id) {
    return const_cast<MatchedArg*>(static_cast<const Matches*>(this)->find(id));
}

MatchedArg& Matches::insert(std::string id, MatchedArg matched) {
    // Replacing in place keeps the id's position. A new id may reallocate the vector, so pointers
    // from earlier finds must not be used afterwards.
    if (MatchedArg* existing = find(id)) {
        *existing = std::move(matched);
        return *existing;
    }
    args_.emplace_back(std::move(id), std::move(matched));
    return args_.back().second;
}

void Matches::erase(std::string_view id) {
    std::erase_if(args_, [&](const auto& entry) { return entry.first == id; });
}

void Matches::set_subcommand(std::string name, Matches matches) {
    subcommand_ = std::make_unique<SubcommandMatches>(SubcommandMatches{std::move(name), std::move(matches)});
}

} // namespace bundra::cli
