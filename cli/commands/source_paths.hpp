#pragma once

#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace bundra::cli {

// Whether every path must name an existing regular file (include) or may name a forgotten one
// (exclude).
enum class SourcePathCheck { ExistingFile, AnyPath };

// The command line's source paths (relative to the current directory, or absolute) as the
// project-relative `/` paths that `.meta.json` records, in their normal form. Every path is checked
// before any is returned, so a bad one fails the command before the project is read.
std::expected<std::vector<std::string>, platform::ErrorPtr> project_source_paths(
    const std::vector<std::filesystem::path>& paths, const operations::RunContext& context, SourcePathCheck check);

} // namespace bundra::cli
