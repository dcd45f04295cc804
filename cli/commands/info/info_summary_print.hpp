#pragma once

#include "core/model/project_info.hpp"

#include <string>
#include <unordered_set>

namespace bundra::cli {

// The whole-project display of `info`: labelled lines for the fields that are present, then the
// usages, leaving out resource usages whose IRI is in `hidden` (the standard libraries unless
// `--include-std`), with a note when some or all were left out.
std::string info_usages_text(const model::InterchangeProjectInfoRaw& info, const std::unordered_set<std::string>& hidden);

// Writes that display to standard output.
void print_info_usages(const model::InterchangeProjectInfoRaw& info, const std::unordered_set<std::string>& hidden);

} // namespace bundra::cli
