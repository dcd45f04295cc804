#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace bundra::cli {

// An absent `index_root` means the current working directory, which the dispatcher supplies.
struct IndexInit {
    std::optional<std::filesystem::path> index_root;
};

struct IndexAdd {
    std::optional<std::string> iri;
    std::filesystem::path kpar_path;
    std::optional<std::filesystem::path> index_root;
};

struct IndexYank {
    std::string iri;
    std::string version;
    std::optional<std::filesystem::path> index_root;
};

// One version, or the whole project (`project` true and no version).
struct IndexRemoveTarget {
    std::optional<std::string> version;
    bool project = false;
};

struct IndexRemove {
    std::string iri;
    IndexRemoveTarget target;
    std::optional<std::filesystem::path> index_root;
};

// The nested command of `index`. IRIs and versions are plain texts here; the index
// operations interpret them.
using IndexCommand = std::variant<IndexInit, IndexAdd, IndexYank, IndexRemove>;

// Appends `init`, `add`, `yank` and `remove`.
Command& define_index_commands(Command& index);
Command& define_index_remove_target_args(Command& remove);

std::expected<IndexCommand, ParseError> parse_index_command(Matches& matches);
std::expected<IndexRemoveTarget, ParseError> parse_index_remove_target(Matches& matches);

} // namespace bundra::cli
