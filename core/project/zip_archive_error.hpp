#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/zip/zip_error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

struct ZipArchiveErrorVariants {
    struct ReadArchive {
        std::string archive_path;
        platform::zip::ZipError error;
    };
    // An entry's header could not be read while the entries were visited.
    struct FileMeta {
        platform::zip::ZipError error;
    };
    // A named member could not be found or opened; only the name is shown.
    struct NamedFileMeta {
        std::string name;
        platform::zip::ZipError error;
    };
    struct InvalidPath {
        std::string name;
    };
    struct Write {
        std::string file_path;
        platform::zip::ZipError error;
    };
    struct Finish {
        std::string archive_path;
        platform::zip::ZipError error;
    };

    using Variant = std::variant<ReadArchive, FileMeta, NamedFileMeta, InvalidPath, Write, Finish>;
};

// A failure of reading or writing a zip archive, in the archive kinds and the archive writer.
class ZipArchiveError final : public model::VariantError<ZipArchiveErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::project
