#pragma once

#include <string>
#include <string_view>

namespace quarve::tables {

// The support address shown when filter evaluations failed: a build setting, so a distribution
// names its own.
std::string_view support_email();

// The note of a render (table or matrix) whose filter failed for some elements.
std::string filter_errors_skipped_text();

} // namespace quarve::tables
