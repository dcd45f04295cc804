#pragma once

#include "core/env/local_directory_env.hpp"
#include "core/env/local_env_error.hpp"

#include <expected>
#include <string_view>

namespace bundra::env {

// The debug line of removing the entry's directory, which is named `iri`'s.
void log_env_entry_removal(const LocalDirectoryEnvironment& env, const EnvProject& entry, std::string_view iri);

// Removes one installed version: the first entry of `version` that carries `iri` among its
// identifiers. Its directory goes from the disk unless the entry is editable, the entry leaves
// the manifest (the last entry takes its place), and `env.toml` is written once, last.
// Workspace entries are never removed: a removal that matches one changes nothing and fails as
// if nothing had matched.
std::expected<void, LocalEnvError> remove_project_from_env(LocalDirectoryEnvironment& env, std::string_view iri,
                                                           std::string_view version);

// Removes every entry that carries `iri` among its identifiers, whatever its version, in the
// same way; the entries leave the manifest from the highest position down.
std::expected<void, LocalEnvError> remove_iri_from_env(LocalDirectoryEnvironment& env, std::string_view iri);

} // namespace bundra::env
