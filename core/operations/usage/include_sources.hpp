#pragma once

#include "core/project/local_src_project.hpp"
#include "core/symbols/source_format.hpp"
#include "core/symbols/symbol_extraction_error.hpp"

#include <expected>
#include <optional>
#include <span>
#include <string>

namespace bundra::operations {

// The failure of including sources: the project's read or write error, reading a source, or
// finding its symbols.
using IncludeError = symbols::SymbolExtractionError;

// Records each project-relative source path (`/`-separated, kept as given) in `.meta.json`: its
// checksum entry (the SHA-256 with `compute_checksum`, else an empty "NONE" one) and, with
// `index_symbols`, its top-level symbols in place of the ones the file had. The language is
// `format` when given, else the path's extension. Each file is read, confined to the project
// directory, even when neither is asked for. `.meta.json` (created when missing) is written once,
// after every path succeeded; the first failure leaves it untouched.
std::expected<void, IncludeError> include_sources(const project::LocalSrcProject& project,
                                                      std::span<const std::string> paths, bool compute_checksum,
                                                      bool index_symbols,
                                                      std::optional<symbols::SourceFormat> format = std::nullopt);

} // namespace bundra::operations
