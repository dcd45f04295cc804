#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "platform/error/error.hpp"

#include <expected>

namespace bundra::cli {

// The two records of a project directory as `info` reads and writes them. Both files are read
// (so a broken `.meta.json` also stops an edit of `.project.json`); a failure is one message
// without a separate cause.
std::expected<model::InterchangeProjectInfoRaw, platform::ErrorPtr>
read_project_json_for_info(const model::LocalSrcProject& project);
std::expected<model::InterchangeProjectMetadataRaw, platform::ErrorPtr>
read_meta_json_for_info(const model::LocalSrcProject& project);

// Rewrites the whole file from the record; keys the record does not hold are not kept.
std::expected<void, platform::ErrorPtr> write_project_json_for_info(const model::LocalSrcProject& project,
                                                                    const model::InterchangeProjectInfoRaw& info);
std::expected<void, platform::ErrorPtr> write_meta_json_for_info(const model::LocalSrcProject& project,
                                                                 const model::InterchangeProjectMetadataRaw& meta);

} // namespace bundra::cli
