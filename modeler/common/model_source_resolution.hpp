#pragma once

#include "modeler/common/model_source_error.hpp"
#include "modeler/common/model_sources.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quarve::common {

// The patterns a resolution uses once the configuration has filled in what the caller left empty.
struct ResolvedSourceSettings {
    std::vector<std::string> patterns; // positional, as the caller gave them
    std::vector<std::string> include;
    SourceOrigin include_origin;
    std::vector<std::string> exclude;
    std::optional<std::string> config_file;
};

struct ResolvedModelFiles {
    std::vector<std::string> files; // sorted by path components, without duplicates
    std::optional<std::string> config_file;
};

using Patterns = std::vector<std::string>;

// Loads `config_path` alone, or else the configuration merged from the current directory, and
// takes its `include` and `exclude` wherever the caller's list is empty.
std::expected<ResolvedSourceSettings, ModelSourceError>
resolve_model_source_with_config(const Patterns& patterns, const Patterns& include, const Patterns& exclude,
                                 const std::optional<std::string>& config_path);

// The model files the patterns name, less the excluded ones. Include entries that name nothing
// are reported only after everything else succeeded.
std::expected<ResolvedModelFiles, ModelSourceError> resolve_model_files(const Patterns& patterns,
                                                                        const Patterns& include,
                                                                        const Patterns& exclude,
                                                                        const std::optional<std::string>& config_path);

std::expected<std::vector<std::string>, ModelSourceError>
resolve_model_source_files(const Patterns& patterns, const Patterns& include, const Patterns& exclude,
                           const std::optional<std::string>& config_path);

} // namespace quarve::common
