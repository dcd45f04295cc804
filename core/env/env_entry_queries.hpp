#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/text/packed_texts.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace bundra::env {

// The first identifier of every entry that has one, each once, in order of first appearance.
std::vector<std::string> env_installed_iris(const LocalDirectoryEnvironment& env);
// The same, packed: for a caller that walks them while it takes entries out.
platform::text::PackedTexts env_installed_iris_packed(const std::vector<EnvProject>& entries);

// The version of every entry that carries `iri` among its identifiers, in entry order, repeats
// kept.
std::vector<std::string> env_iri_versions(const std::vector<EnvProject>& entries, std::string_view iri);

// The project of one entry, without touching the disk. An editable entry's path is applied
// component by component to the directory that contains the environment directory; any other
// entry lies in the environment directory, is named after it (`.bundra/lib/…`) and carries its
// source checksum when it has one.
project::LocalSrcProject env_entry_path(const LocalDirectoryEnvironment& env, const EnvProject& entry);

// The directory that editable entries' paths start from: the one that holds the environment
// directory (the root itself for an environment at the file-system root).
std::string_view editable_entry_base(const LocalDirectoryEnvironment& env);

// `path` applied to `base` without touching the disk: a name descends, `..` ascends (not above
// the root), a root starts again from the root.
std::string apply_path_components(std::string_view base, std::string_view path);

} // namespace bundra::env
