#pragma once

#include "core/model/project_info.hpp"
#include "platform/json/byte_source.hpp"
#include "platform/json/json_error.hpp"
#include "platform/json/json_writer.hpp"

#include <string_view>

namespace bundra::model {

// `.project.json` from an object (unknown keys skipped, not kept) or from an array of the
// fields in order; only whitespace may follow.
platform::json::Result<InterchangeProjectInfoRaw> decode_project_info(platform::json::ByteSource& source);
platform::json::Result<InterchangeProjectInfoRaw> decode_project_info(std::string_view text);

// The members in field order; absent optionals and empty lists are left out.
void write_json(platform::json::Writer& writer, const InterchangeProjectInfoRaw& info);

} // namespace bundra::model
