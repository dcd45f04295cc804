#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "platform/crypto/sha256.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::model {

// SHA-256 of the compact JSON of the information record followed by that of the metadata.
platform::crypto::Sha256Digest project_digest_sha256(const InterchangeProjectInfoRaw& info,
                                                     const InterchangeProjectMetadataRaw& metadata);
std::string project_digest_hex(const InterchangeProjectInfoRaw& info, const InterchangeProjectMetadataRaw& metadata);

// The digest of a source project with every checksum entry made SHA256: a recorded SHA256 value
// is lowered, any other entry is computed from its file. Absent when either project file is
// missing; nothing is written back. The project files are read as `read_local_src_project` does.
ProjectResult<std::optional<std::string>> local_src_checksum_hex(const LocalSrcProject& project,
                                                                 ProjectRootsOf roots_of = project_dir_only);

// "sha256:" followed by the text, unchecked.
std::string sha256_digest_text(std::string_view hex);

} // namespace bundra::model
