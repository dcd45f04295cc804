#pragma once

#include "core/config/workspace_file_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/project_error.hpp"
#include "core/project/zip_archive_error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/json_error.hpp"
#include "platform/lazy_load/library_load_error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

struct KparBuildErrorVariants {
    // Shown as the project's error, with its cause.
    struct ProjectRead {
        project::ProjectError error;
    };
    // Shown as the workspace file's error, with its cause.
    struct WorkspaceRead {
        config::WorkspaceFileError error;
    };
    struct Io {
        platform::fs::FsIoError error;
    };
    // `name` is "project" or "meta"; the validation error is the cause.
    struct Validation {
        std::string name;
        model::InterchangeProjectValidationError source;
    };
    // The whole text of a failed symbol extraction.
    struct Extract {
        std::string text;
    };
    struct UnknownFormat {
        std::string path;
    };
    struct MissingInfoMeta {};
    struct MissingInfo {};
    struct MissingMeta {};
    struct Zip {
        project::ZipArchiveError error;
    };
    struct Serialize {
        std::string message;
        platform::json::Error error;
    };
    // `usage` is the resource IRI, `dir` or `kparPath` of the first path usage.
    struct PathUsage {
        std::string usage;
    };
    // `project_path` is the archive being built.
    struct WorkspaceMetamodelConflict {
        std::string workspace_metamodel;
        std::string project_metamodel;
        std::string project_path;
    };
    struct MissingIndexSymbol {
        std::string path;
        std::string symbol;
    };
    // A version that cannot be part of an archive's file name: it would place the archive
    // somewhere other than the directory asked for.
    struct UnsafeVersion {
        std::string version;
    };
    // A library loaded on first use (ICU, for a name past ASCII) that cannot be loaded; its text.
    struct LibraryMissing {
        platform::lazy_load::LibraryLoadError error;
    };
    using Variant = std::variant<ProjectRead, WorkspaceRead, Io, Validation, Extract, UnknownFormat, MissingInfoMeta,
                                 MissingInfo, MissingMeta, Zip, Serialize, PathUsage, WorkspaceMetamodelConflict,
                                 MissingIndexSymbol, UnsafeVersion, LibraryMissing>;
};

// The failure of building a `.kpar` archive from a project directory.
class KparBuildError final : public model::VariantError<KparBuildErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
