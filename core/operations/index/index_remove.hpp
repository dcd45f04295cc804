#pragma once

#include "core/index/index_files.hpp"
#include "core/operations/index/index_error.hpp"
#include "core/operations/index/index_file_update.hpp"
#include "core/operations/index/index_versions_target.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// Removes one version of the project `iri` (every entry with that text), or with no version the
// whole project, from the local index: entries become `removed` and their version directories
// are deleted; a whole project is also marked removed in `index.json`. A version text that is
// not one safe directory name is refused before anything changes. The inner error is an
// `IndexRemoveError`.
std::expected<void, IndexError> index_remove(std::string_view iri, const std::optional<std::string>& version,
                                                        std::string_view index_root);

// Each entry of `version` that is not removed yet becomes removed: `versions.json` is rewritten,
// then the version's directory deleted, both through the held `target` (none: the project's
// folder is missing). Returns whether any entry had that
// version; an entry removed before only warns (naming `iri`).
std::expected<bool, platform::fs::FsIoError>
remove_version_from_index(IndexFileForUpdate<index::VersionsJson>& versions,
                          const std::optional<IndexVersionsTarget>& target, std::string_view iri,
                          std::string_view version);

// The same for every entry that is not removed yet, in file order.
std::expected<void, platform::fs::FsIoError>
remove_all_versions_from_index(IndexFileForUpdate<index::VersionsJson>& versions,
                               const std::optional<IndexVersionsTarget>& target);

} // namespace bundra::operations
