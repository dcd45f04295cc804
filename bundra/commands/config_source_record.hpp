#pragma once

#include "bundra/commands/config_file_error.hpp"
#include "core/config/override_source.hpp"

#include <expected>
#include <string_view>

namespace bundra::cli {

inline constexpr std::string_view config_file_log_target = "bundra_core::config::local_fs";

// Records in the configuration file at `config_path` (created when missing) that the project
// `iri` is taken from `source`: the first `[[project]]` entry listing the IRI gets `source` as its
// only source, or a new entry is appended after the existing ones. Everything else in the file
// (comments, order, layout) stays byte for byte. The file is replaced whole, so a failure leaves
// it as it was.
std::expected<void, ConfigFileError> add_project_source_to_config(std::string_view config_path, std::string_view iri,
                                                                  const config::OverrideSource& source);

} // namespace bundra::cli
