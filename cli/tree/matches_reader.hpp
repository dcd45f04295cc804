#pragma once

#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::cli {

// Takes values out of one level of a parse result, in the order a record lists its fields.
// The first failure ends the reading: later takes leave the result alone and yield empty
// values, and `finish` returns only the failure. A value stored with another type than the
// one asked for is a fault of the definition and stops with the mismatch text.
class MatchesReader {
public:
    explicit MatchesReader(Matches& matches) : matches_(matches) {}

    template <class T>
    std::optional<T> one(std::string_view id) {
        if (failure_) return std::nullopt;
        return expect_value(id, matches_.try_remove_one<T>(id));
    }

    // All values in command-line order; empty when the id holds none.
    template <class T>
    std::vector<T> all(std::string_view id) {
        if (failure_) return {};
        auto values = expect_value(id, matches_.try_remove_many<T>(id));
        return values ? std::move(*values) : std::vector<T>();
    }

    // A value the parser always stores (flags, defaults, required arguments); its absence
    // means the definition lacks it and is reported as a missing argument.
    template <class T>
    T required(std::string_view id) {
        std::optional<T> value = one<T>(id);
        if (value) return std::move(*value);
        if (!failure_) failure_ = ParseError::missing_required_argument(id);
        return T();
    }

    bool flag(std::string_view id) { return required<bool>(id); }

    // Runs the reader of a taken-in group or nested tree on the same parse result.
    template <class Read>
    auto nested(Read read) -> typename decltype(read(std::declval<Matches&>()))::value_type {
        using Record = typename decltype(read(std::declval<Matches&>()))::value_type;
        if (failure_) return Record();
        auto record = read(matches_);
        if (record) return std::move(*record);
        failure_ = std::move(record.error());
        return Record();
    }

    template <class Record>
    std::expected<Record, ParseError> finish(Record record) {
        if (failure_) return std::unexpected(std::move(*failure_));
        return record;
    }

    Matches& matches() { return matches_; }

private:
    Matches& matches_;
    std::optional<ParseError> failure_;
};

} // namespace bundra::cli
