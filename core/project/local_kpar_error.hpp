#pragma once

#include "core/model/project_path_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/zip_archive_error.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/json_error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace bundra::project {

struct LocalKparErrorVariants {
    struct Zip {
        ZipArchiveError error;
    };
    struct NotFound {
        std::string path;
    };
    // `file` is the bare file name (".project.json" or ".meta.json").
    struct Deserialize {
        std::string file;
        platform::json::Error error;
    };
    struct Io {
        platform::fs::FsIoError error;
    };
    // The archive's location cannot be written relative to the workspace or project root;
    // `reason` (the relativisation failure) is also the cause.
    struct ImpossibleRelativePath {
        platform::ErrorPtr reason;
    };
    struct DigestMismatch {
        std::string path;
        std::string expected;
        std::string actual;
    };
    struct SizeMismatch {
        std::string path;
        std::uint64_t expected = 0;
        std::uint64_t actual = 0;
    };
    struct EmptyKpar {
        std::string path;
    };
    struct PublisherMismatch {
        std::optional<std::string> expected;
        std::optional<std::string> actual;
    };
    struct NameMismatch {
        std::string expected;
        std::string actual;
    };
    struct MissingInfo {};
    // A source path that is absolute or climbs out of the project root.
    struct Path {
        model::ProjectPathError error;
    };

    using Variant = std::variant<Zip, NotFound, Deserialize, Io, ImpossibleRelativePath, DigestMismatch, SizeMismatch,
                                 EmptyKpar, PublisherMismatch, NameMismatch, MissingInfo, Path>;
};

// The failure of reading a project out of a `.kpar` archive on disk.
class LocalKparError final : public model::VariantError<LocalKparErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::project
