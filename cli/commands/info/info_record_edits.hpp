#pragma once

#include "cli/tree/subcommands/field_operation.hpp"
#include "core/model/project_info.hpp"
#include "platform/error/error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::cli {

// Edits of a `.project.json` record held in memory; nothing is checked or written here.

// The field of `value` takes its text or list. Setting `license` also logs the note on licence
// files.
model::InterchangeProjectInfoRaw set_info_field(const FieldValue& value, model::InterchangeProjectInfoRaw info);
// An optional field becomes absent, a list empty.
model::InterchangeProjectInfoRaw clear_info_field(InfoField field, model::InterchangeProjectInfoRaw info);
// Appends in order; a text already listed is listed again.
model::InterchangeProjectInfoRaw add_info_list_items(ListField field, std::vector<std::string> items,
                                                     model::InterchangeProjectInfoRaw info);
// Removes the item at the 1-based `position`; refused for 0 and past the end.
std::expected<model::InterchangeProjectInfoRaw, platform::ErrorPtr>
remove_list_item_by_position(model::InterchangeProjectInfoRaw info, ListField field, std::uint64_t position);

} // namespace bundra::cli
