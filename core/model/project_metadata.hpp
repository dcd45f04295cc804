#pragma once

#include "core/model/checked_iri.hpp"
#include "core/model/checksum_algorithm.hpp"
#include "platform/json/ordered_map.hpp"
#include "platform/time/instant.hpp"

#include <optional>
#include <string>

namespace bundra::model {

// One source file's checksum as `.meta.json` holds it; neither text is checked.
struct InterchangeProjectChecksumRaw {
    std::string value{};
    std::string algorithm{};
    friend bool operator==(const InterchangeProjectChecksumRaw&, const InterchangeProjectChecksumRaw&) = default;
};

// A checksum whose algorithm is known and whose value has that algorithm's form.
struct InterchangeProjectChecksum {
    std::string value{};
    ChecksumAlgorithm algorithm{};
    friend bool operator==(const InterchangeProjectChecksum&, const InterchangeProjectChecksum&) = default;
};

// The contents of `.meta.json`. Maps keep insertion order, which is the order they are written
// in. An absent `checksum` differs from a present, empty one.
template <class TimeT, class IriT, class ChecksumT>
struct InterchangeProjectMetadataG {
    // Top-level symbol → project-relative path of the file declaring it.
    platform::json::OrderedMap<std::string> index{};
    TimeT created{};
    std::optional<IriT> metamodel{};
    std::optional<bool> includes_derived{};
    std::optional<bool> includes_implied{};
    // Project-relative path → checksum of that file.
    std::optional<platform::json::OrderedMap<ChecksumT>> checksum{};

    friend bool operator==(const InterchangeProjectMetadataG&, const InterchangeProjectMetadataG&) = default;
};

using InterchangeProjectMetadataRaw =
    InterchangeProjectMetadataG<std::string, std::string, InterchangeProjectChecksumRaw>;
using InterchangeProjectMetadata =
    InterchangeProjectMetadataG<platform::time::Instant, CheckedIri, InterchangeProjectChecksum>;

} // namespace bundra::model
