#pragma once

#include "core/index/discovery_error.hpp"
#include "core/index/index_entry_error.hpp"
#include "core/index/index_path_error.hpp"
#include "core/index/json_fetch_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/interrupt/interrupted_error.hpp"
#include "platform/semver/semver_error.hpp"

#include <concepts>
#include <string>
#include <variant>

namespace bundra::index {

struct IndexProtocolErrorVariants {
    struct Discovery {
        DiscoveryError error;
    };
    struct Fetch {
        JsonFetchError error;
    };
    // A malformed `field` (the key) with `value` as found.
    struct InvalidVersionEntry {
        std::string url, version, field, value;
    };
    struct InvalidSemverVersion {
        std::string url, value;
        platform::semver::SemverError source;
    };
    struct VersionHasBuildMetadata {
        std::string url, value;
    };
    // `prev` comes first in the file.
    struct VersionsOutOfOrder {
        std::string url, prev, curr;
    };
    struct VersionNotInIndex {
        std::string url, version;
    };
    struct ProjectNotInIndex {
        std::string url, iri;
    };
    struct VersionRemoved {
        std::string url, iri, version;
    };
    struct DuplicateVersion {
        std::string url, version;
    };
    struct MalformedIri {
        IndexPathError error;
    };
    struct Project {
        IndexEntryError error;
    };
    // A version text that cannot name one directory of the index.
    struct UnsafeVersion {
        std::string version;
    };
    // Ctrl-C stopped the reading of a listing.
    struct Interrupted {
        platform::interrupt::InterruptedError error;
    };
    using Variant = std::variant<Discovery, Fetch, InvalidVersionEntry, InvalidSemverVersion, VersionHasBuildMetadata,
                                 VersionsOutOfOrder, VersionNotInIndex, ProjectNotInIndex, VersionRemoved,
                                 DuplicateVersion, MalformedIri, Project, UnsafeVersion, Interrupted>;
};

// The failure of reading a project's data from an HTTP(S) index. `url` is always the text of the
// project's `versions.json` URL. The variants that hold another error stand for it: message and
// cause are the held error's own.
class IndexProtocolError final : public model::VariantError<IndexProtocolErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::index
