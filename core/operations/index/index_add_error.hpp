#pragma once

#include "core/index/index_path_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/project/local_kpar_error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/json_error.hpp"
#include "platform/semver/semver_error.hpp"
#include "platform/semver/version.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

// `kpar_path` is always the absolute archive path.
struct IndexAddErrorVariants {
    struct IndexRootNotFound {
        std::string index_root; // as given
    };
    // The error of opening `index.json`; not shown.
    struct NotAnIndex {
        platform::fs::FsIoError error;
    };
    // Shown as the file-system error itself.
    struct Io {
        platform::fs::FsIoError error;
    };
    // Writing the version's files failed and the version directory was removed again.
    struct IoWithCleanupSuccess {
        platform::fs::FsIoError source;
    };
    struct IoWithCleanupFailure {
        platform::fs::FsIoError source;
        platform::fs::FsIoError cleanup_error;
    };
    struct InvalidJsonFile {
        std::string path;
        platform::json::Error source;
    };
    struct MissingInfo {
        std::string kpar_path;
    };
    struct MissingMeta {
        std::string kpar_path;
    };
    // The project's digest could not be computed: a project read error or the archive's error.
    struct ProjectDigest {
        platform::ErrorPtr error;
    };
    // Shown as the archive project's error itself.
    struct ProjectRead {
        project::LocalKparError error;
    };
    struct InvalidProject {
        std::string kpar_path;
        model::InterchangeProjectValidationError source;
    };
    struct VersionHasBuildMetadata {
        platform::semver::Version version;
        std::string kpar_path;
    };
    // Shown as the index-path error itself.
    struct InvalidIri {
        index::IndexPathError error;
    };
    struct InvalidPublisherInProject {
        std::string kpar_path;
        std::string publisher; // as written
    };
    struct InvalidNameInProject {
        std::string name; // as written
        std::string kpar_path;
    };
    struct InconsistentName {
        std::string iri; // as given
        std::string iri_name;
        std::string normalized_name;
    };
    struct MissingPublisherSpecifiedInIri {
        std::string iri;
        std::string iri_publisher;
    };
    struct InconsistentPublisher {
        std::string iri;
        std::string iri_publisher;
        std::string normalized_publisher;
    };
    struct MissingPublisherAndIri {};
    struct ProjectRemoved {
        std::string iri;
    };
    struct DuplicateProject {
        std::string iri;
    };
    struct InvalidExistingVersion {
        std::string version;
        std::string versions_path;
        platform::semver::SemverError source;
    };
    struct DuplicateVersion {
        std::string version;
        std::string path;
    };
    struct VersionAlreadyExists {
        std::string iri;
        platform::semver::Version version;
    };
    struct VersionYanked {
        std::string iri;
        platform::semver::Version version;
    };
    struct VersionRemoved {
        std::string iri;
        platform::semver::Version version;
    };
    struct ProjectNotAtRoot {
        std::string kpar_path;
        std::string root_in_kpar;
    };
    using Variant =
        std::variant<IndexRootNotFound, NotAnIndex, Io, IoWithCleanupSuccess, IoWithCleanupFailure, InvalidJsonFile,
                     MissingInfo, MissingMeta, ProjectDigest, ProjectRead, InvalidProject, VersionHasBuildMetadata,
                     InvalidIri, InvalidPublisherInProject, InvalidNameInProject, InconsistentName,
                     MissingPublisherSpecifiedInIri, InconsistentPublisher, MissingPublisherAndIri, ProjectRemoved,
                     DuplicateProject, InvalidExistingVersion, DuplicateVersion, VersionAlreadyExists, VersionYanked,
                     VersionRemoved, ProjectNotAtRoot>;
};

// The failure of adding an archive to a local index as a new version.
class IndexAddError final : public model::VariantError<IndexAddErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
