#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/project/kpar_archive.hpp"
#include "core/project/local_kpar_error.hpp"

#include <expected>
#include <optional>

namespace bundra::project {

using KparInfo = std::optional<model::InterchangeProjectInfoRaw>;
using KparMeta = std::optional<model::InterchangeProjectMetadataRaw>;
// The two project files; a file the archive lacks is absent.
using KparProjectFiles = model::ProjectFiles;

// `.project.json` below the archive's project root.
std::expected<KparInfo, LocalKparError> kpar_read_info_file(const KparArchive& archive);
// `.meta.json` below the archive's project root.
std::expected<KparMeta, LocalKparError> kpar_read_meta_file(const KparArchive& archive);
// Both, from one opening of the archive, `.project.json` first.
std::expected<KparProjectFiles, LocalKparError> kpar_read_project_files(const KparArchive& archive);

} // namespace bundra::project
