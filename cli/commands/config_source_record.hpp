#pragma once

#include "cli/commands/config_file_error.hpp"
#include "cli/tree/options/global_options.hpp"
#include "core/config/override_source.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::cli {

// Where writing the configuration file may lead through symbolic links: the project's own
// `bundra.toml` only within the project's write roots; a file the user named on the command line
// (`--config-file`) wherever its links lead, since the user chose it.
enum class ConfigFileReach { ProjectRoots, WhereverNamed };

// Records in the configuration file at `config_path` (created when missing) that the project
// `iri` is taken from `source`: the first `[[project]]` entry listing the IRI gets `source` as its
// only source, or a new entry is appended after the existing ones. Everything else in the file
// (comments, order, layout) stays byte for byte. The file is replaced whole, so a failure leaves
// it as it was.
std::expected<void, ConfigFileError> add_project_source_to_config(std::string_view config_path, std::string_view iri,
                                                                  const config::OverrideSource& source,
                                                                  ConfigFileReach reach = ConfigFileReach::ProjectRoots);

// The file a project source is recorded in: `--config-file` (even with `--no-config`), else the
// project's `bundra.toml` unless `--no-config`.
std::optional<std::string> source_config_file(const GlobalOptions& globals, const std::string& project_dir);
ConfigFileReach source_config_file_reach(const GlobalOptions& globals);

// Drops the first `[[project]]` entry of the configuration file at `config_path` that lists
// `iri`, keeping the rest of the file byte for byte; a file left empty is deleted. A missing
// file, or one without a `project` array of tables or such an entry, is left alone.
std::expected<void, ConfigFileError>
remove_project_source_from_config(std::string_view config_path, std::string_view iri,
                                  ConfigFileReach reach = ConfigFileReach::ProjectRoots);

} // namespace bundra::cli
