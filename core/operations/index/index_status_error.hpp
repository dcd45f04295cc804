#pragma once

#include "core/index/index_path_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/json_error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

// The failures that yank and remove share: finding the index, the project and its version.
struct IndexStatusErrorCases {
    struct IndexRootNotFound {
        std::string index_root; // as given
    };
    struct NotAnIndex {
        std::string index_root;
        platform::fs::FsIoError source;
    };
    struct ProjectNotFound {
        std::string iri; // canonical
    };
    // Shown as the file-system error itself.
    struct Io {
        platform::fs::FsIoError error;
    };
    struct InvalidJsonFile {
        std::string path;
        platform::json::Error source;
    };
    // Shown as the index-path error itself.
    struct InvalidIri {
        index::IndexPathError error;
    };
    struct VersionRemoved {
        std::string iri;
        std::string version;
    };
    struct VersionNotFound {
        std::string iri;
        std::string version;
    };
    // A version text that would name something other than one directory of the project; nothing
    // was changed.
    struct UnsafeVersion {
        std::string version;
    };
};

struct IndexYankErrorVariants : IndexStatusErrorCases {
    using Variant = std::variant<IndexRootNotFound, NotAnIndex, ProjectNotFound, Io, InvalidJsonFile, InvalidIri,
                                 VersionRemoved, VersionNotFound>;
};

struct IndexRemoveErrorVariants : IndexStatusErrorCases {
    using Variant = std::variant<IndexRootNotFound, NotAnIndex, ProjectNotFound, Io, InvalidJsonFile, InvalidIri,
                                 VersionNotFound, UnsafeVersion>;
};

// The failure of yanking a version in a local index.
class IndexYankError final : public model::VariantError<IndexYankErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

// The failure of removing a version, or a whole project, from a local index.
class IndexRemoveError final : public model::VariantError<IndexRemoveErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
