#pragma once

#include "cli/parser/value.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/error/internal_error.hpp"

namespace bundra::cli {

// A typed access asked for another type than the one stored under the id.
class MatchesError {
public:
    MatchesError(std::string expected, std::string actual)
        : expected_(std::move(expected)), actual_(std::move(actual)) {}
    std::string message() const {
        return fmt::format("Could not downcast to {}, need to downcast to {}\n", expected_, actual_);
    }

private:
    std::string expected_;
    std::string actual_;
};

// The values of one argument: where they came from and, per occurrence, the parsed values.
struct MatchedArg {
    ValueSource source = ValueSource::CommandLine;
    std::vector<std::vector<AnyValue>> occurrences;

    // Given on the command line or through the environment; a default does not count.
    bool is_explicit() const { return source != ValueSource::DefaultValue; }
};

struct SubcommandMatches;

// The parse result of one command level: values by argument id, in the order they were
// first stored, and at most one chosen subcommand with its own result.
class Matches {
public:
    Matches();
    ~Matches();
    Matches(Matches&&) noexcept;
    Matches& operator=(Matches&&) noexcept;

    // Takes the id out and returns its first value; absent when nothing is stored.
    template <class T>
    std::expected<std::optional<T>, MatchesError> try_remove_one(std::string_view id) {
        auto values = try_remove_many<T>(id);
        if (!values) return std::unexpected(values.error());
        if (!*values || (*values)->empty()) return std::optional<T>();
        return std::optional<T>(std::move((*values)->front()));
    }

    // Takes the id out and returns all its values, occurrences in command-line order.
    template <class T>
    std::expected<std::optional<std::vector<T>>, MatchesError> try_remove_many(std::string_view id) {
        auto values = try_get_many<T>(id);
        if (values) erase(id);
        return values;
    }

    template <class T>
    std::expected<std::optional<T>, MatchesError> try_get_one(std::string_view id) const {
        auto values = try_get_many<T>(id);
        if (!values) return std::unexpected(values.error());
        if (!*values || (*values)->empty()) return std::optional<T>();
        return std::optional<T>((*values)->front());
    }

    template <class T>
    std::expected<std::optional<std::vector<T>>, MatchesError> try_get_many(std::string_view id) const {
        const MatchedArg* matched = find(id);
        if (matched == nullptr) return std::optional<std::vector<T>>();
        std::vector<T> values;
        for (const auto& occurrence : matched->occurrences) {
            for (const AnyValue& value : occurrence) {
                const T* typed = value.get_if<T>();
                if (typed == nullptr) return std::unexpected(MatchesError(value_type_name<T>(), value.type_name()));
                values.push_back(*typed);
            }
        }
        return std::optional<std::vector<T>>(std::move(values));
    }

    // A flag's value; false when absent. A non-flag id is a definition fault.
    bool get_flag(std::string_view id) const;
    std::uint8_t get_count(std::string_view id) const;
    std::optional<ValueSource> value_source(std::string_view id) const;
    bool contains_id(std::string_view id) const { return find(id) != nullptr; }
    std::vector<std::string> ids() const;

    std::optional<std::string> subcommand_name() const;
    const Matches* subcommand_matches() const;
    Matches* subcommand_matches();
    // Takes the chosen subcommand out with its result.
    std::optional<std::pair<std::string, Matches>> remove_subcommand();

    // Parser side.
    const MatchedArg* find(std::string_view id) const;
    MatchedArg* find(std::string_view id);
    MatchedArg& insert(std::string id, MatchedArg matched);
    void erase(std::string_view id);
    void set_subcommand(std::string name, Matches matches);

private:
    std::vector<std::pair<std::string, MatchedArg>> args_;
    std::unique_ptr<SubcommandMatches> subcommand_;
};

struct SubcommandMatches {
    std::string name;
    Matches matches;
};

// Turns a typed access's mismatch into the fault it is: the definition and the reader disagree.
template <class T>
T expect_value(std::string_view id, std::expected<T, MatchesError> taken) {
    if (!taken) {
        throw platform::InternalError(
            fmt::format("Mismatch between definition and access of `{}`. {}", id, taken.error().message()));
    }
    return std::move(*taken);
}

} // namespace bundra::cli
