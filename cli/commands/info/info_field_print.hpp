#pragma once

#include "cli/tree/subcommands/field_operation.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"

#include <string>
#include <vector>

namespace bundra::cli {

// The lines `info <field>` prints for one field: one per list item (absent values print none),
// each preceded by its 1-based position and ": " when numbered.
std::string info_field_lines(const std::vector<std::string>& values, bool numbered);

// The values of a `.project.json` field or of a `.meta.json` field, as `info` shows them.
std::vector<std::string> project_info_field_values(InfoField field, const model::InterchangeProjectInfoRaw& info);
std::vector<std::string> project_meta_field_values(InfoField field, const model::InterchangeProjectMetadataRaw& meta);

// Writes the field's lines to standard output.
void print_info_field_value(InfoField field, const model::InterchangeProjectInfoRaw& info, bool numbered);
void print_meta_field_value(InfoField field, const model::InterchangeProjectMetadataRaw& meta, bool numbered);

} // namespace bundra::cli
