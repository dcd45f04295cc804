#pragma once

#include "core/operations/usage/exclude_error.hpp"
#include "core/model/local_src_project_files.hpp"
#include "core/model/project_metadata.hpp"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bundra::operations {

// What excluding one path removed from `.meta.json`.
struct ExcludeOutcome {
    std::optional<model::InterchangeProjectChecksumRaw> checksum;
    // In index order.
    std::vector<std::string> symbols;
};

// Forgets each path: its `checksum` entry and every `index` entry pointing to it, both matched
// on the exact text. A path that names neither fails. The files themselves are not looked at.
// `.meta.json` must exist; it is written once, after every path succeeded.
std::expected<std::vector<ExcludeOutcome>, ExcludeError>
exclude_sources(const model::LocalSrcProject& project, std::span<const std::string> paths);

} // namespace bundra::operations
