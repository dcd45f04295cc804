#pragma once

#include "cli/tree/subcommands/field_operation.hpp"
#include "core/model/local_src_project_files.hpp"
#include "platform/error/error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace bundra::cli {

// One edit of one field of a project directory: read the file the field belongs to, change the
// record, write that file back whole. Nothing is checked about the value; a failure before the
// write leaves both files untouched.
std::expected<void, platform::ErrorPtr> cli_info_set(const FieldValue& value, const model::LocalSrcProject& project);
std::expected<void, platform::ErrorPtr> cli_info_clear(InfoField field, const model::LocalSrcProject& project);
std::expected<void, platform::ErrorPtr> cli_info_add(ListField field, std::vector<std::string> items,
                                                     const model::LocalSrcProject& project);
std::expected<void, platform::ErrorPtr> cli_info_remove(ListField field, std::uint64_t position,
                                                        const model::LocalSrcProject& project);

// Whether the field lives in `.meta.json` (else in `.project.json`).
bool is_meta_json_field(InfoField field);

} // namespace bundra::cli
