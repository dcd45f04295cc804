#pragma once

#include "modeler/common/glob.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

// Exclude patterns compiled for one call.
struct ExcludeSet {
    std::vector<std::string> literals; // `~` expanded, `\` turned into `/`
    std::vector<CompiledGlob> globs;   // in the given order
};

std::expected<ExcludeSet, GlobError> compile_exclude_set(const std::vector<std::string>& patterns);

// Whether any exclude pattern matches `path` (already in matching text form).
bool exclude_set_matches(const ExcludeSet& set, std::string_view path);

// What follows `base` in `path`, where `base` may also stand after any `/` unless it is rooted.
std::optional<std::string_view> strip_glob_base(std::string_view base, std::string_view path);

} // namespace quarve::common
