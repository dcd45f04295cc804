#pragma once

#include "core/model/project_metadata.hpp"
#include "platform/json/byte_source.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_error.hpp"
#include "platform/json/json_writer.hpp"

#include <string_view>

namespace bundra::model {

// `.meta.json` from an object (unknown keys skipped, not kept) or from an array of all six
// fields; only whitespace may follow.
platform::json::Result<InterchangeProjectMetadataRaw> decode_project_metadata(platform::json::ByteSource& source);
platform::json::Result<InterchangeProjectMetadataRaw> decode_project_metadata(std::string_view text);
// A checksum entry: an object with `value` and `algorithm`, or an array of the two.
platform::json::Result<InterchangeProjectChecksumRaw> decode_checksum(platform::json::Decoder& d);

// `index` and `created` always; the optional members only when present (an empty `checksum`
// map included).
void write_json(platform::json::Writer& writer, const InterchangeProjectMetadataRaw& metadata);

} // namespace bundra::model

template <>
struct platform::json::Decode<bundra::model::InterchangeProjectChecksumRaw> {
    static Result<bundra::model::InterchangeProjectChecksumRaw> decode(Decoder& d) {
        return bundra::model::decode_checksum(d);
    }
};
