#pragma once

#include "core/model/project_usage.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"

#include <optional>
#include <vector>

namespace bundra::model {

// One entry of a `usage` array. The first form that accepts the object wins; any object is
// accepted at last as `Unknown`, and only a non-object fails ("data did not match any variant
// of untagged enum InterchangeProjectUsageG").
platform::json::Result<InterchangeProjectUsageRaw> decode_usage(platform::json::Decoder& d);

// The form of an object already held in memory, whose repeated keys are already merged.
InterchangeProjectUsageRaw usage_from_json_object(const platform::json::Object& object);

// Writes the key "usage" and the array as the next member of the object being written.
void serialize_usage_list(platform::json::Writer& writer, const std::vector<InterchangeProjectUsageRaw>& usages);
void write_usage(platform::json::Writer& writer, const InterchangeProjectUsageRaw& usage);

} // namespace bundra::model

template <>
struct platform::json::Decode<bundra::model::InterchangeProjectUsageRaw> {
    static Result<bundra::model::InterchangeProjectUsageRaw> decode(Decoder& d) {
        return bundra::model::decode_usage(d);
    }
};
