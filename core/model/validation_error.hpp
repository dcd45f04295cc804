#pragma once

#include "core/model/checksum_algorithm.hpp"
#include "core/model/relative_path.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/semver/semver_error.hpp"
#include "platform/time/time_parse_error.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace bundra::model {

struct InterchangeProjectValidationErrorVariants {
    // `keys`: the usage object's keys in backticks joined by ", ", or "no keys".
    struct UnknownUsageKind {
        std::string keys;
    };
    struct InvalidWebsite {
        std::string website;
        platform::ErrorPtr source;
    };
    struct InvalidUsageResource {
        std::string resource;
        platform::ErrorPtr source;
    };
    struct InvalidMetamodel {
        std::string metamodel;
        platform::ErrorPtr source;
    };
    struct InvalidProjectVersion {
        std::string version;
        platform::semver::SemverError source;
    };
    struct InvalidUsageVersionConstraint {
        std::string resource;
        std::string constraint;
        platform::semver::SemverError source;
    };
    struct InvalidPathInIndex {
        RelativePathError source;
    };
    struct InvalidPathInChecksum {
        RelativePathError source;
    };
    struct InvalidUsagePath {
        std::string publisher;
        std::string name;
        RelativePathError source;
    };
    // The parser's description is part of the message, not a cause.
    struct InvalidCreatedTime {
        std::string created;
        platform::time::TimeParseError error;
    };
    struct InvalidChecksumAlg {
        std::string algorithm;
    };
    struct IncorrectChecksumLen {
        ChecksumAlgorithm algorithm;
        std::uint8_t expected;
        std::size_t got;
    };
    struct NonHexChecksumChars {
        std::string cksum;
    };
    // `source` is the package-URL error; its message is both inline and the cause.
    struct MalformedUsageBundraPurl {
        std::string iri;
        platform::ErrorPtr source;
    };

    using Variant = std::variant<UnknownUsageKind, InvalidWebsite, InvalidUsageResource, InvalidMetamodel,
                                 InvalidProjectVersion, InvalidUsageVersionConstraint, InvalidPathInIndex,
                                 InvalidPathInChecksum, InvalidUsagePath, InvalidCreatedTime, InvalidChecksumAlg,
                                 IncorrectChecksumLen, NonHexChecksumChars, MalformedUsageBundraPurl>;
};

// The one error of the checks that turn raw project records into checked ones. Owns copies of
// its texts. Errors of the IRI and package-URL parsers are held as shared errors so that this
// type does not depend on those parsers.
class InterchangeProjectValidationError final : public VariantError<InterchangeProjectValidationErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
