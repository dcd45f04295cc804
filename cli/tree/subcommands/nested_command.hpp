#pragma once

#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <algorithm>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::cli {

template <class Record>
using NestedReader = std::expected<Record, ParseError> (*)(Matches&);

// The reader of each nested command, by its canonical name.
template <class Record>
using NestedReaders = std::vector<std::pair<std::string_view, NestedReader<Record>>>;

template <class Record>
bool has_reader(const NestedReaders<Record>& readers, std::string_view name) {
    return std::ranges::any_of(readers, [&](const auto& entry) { return entry.first == name; });
}

// Takes the chosen nested command out of `matches` and reads it with the reader of its name.
// The empty id marks a command handled outside the tree, which no reader accepts.
template <class Record>
std::expected<Record, ParseError> read_nested_command(Matches& matches, const NestedReaders<Record>& readers) {
    auto chosen = matches.remove_subcommand();
    if (!chosen) return std::unexpected(ParseError::missing_subcommand());
    auto& [name, nested] = *chosen;
    if (!nested.contains_id("")) {
        for (const auto& [reader_name, read] : readers) {
            if (reader_name == name) return read(nested);
        }
    }
    return std::unexpected(ParseError::unrecognized_subcommand(name));
}

} // namespace bundra::cli
