#pragma once

#include "core/model/variant_error.hpp"
#include "core/project/stored_checksum.hpp"
#include "platform/error/error.hpp"
#include "platform/url/url_parse_error.hpp"

#include <string>
#include <variant>
#include <vector>

namespace bundra::env {

struct SyncErrorVariants {
    // The checksum a source recorded in the lockfile and the one the project has now.
    struct BadChecksum {
        std::string id;
        project::StoredChecksum expected;
        project::StoredChecksum actual;
    };
    struct MissingSource {
        std::vector<std::string> identifiers;
    };
    // A source of a lock entry without identifiers, by its recorded location.
    struct MissingIriSrcPath {
        std::string src_path;
    };
    struct MissingIriRemoteSrc {
        std::string remote_src;
    };
    struct MissingIriLocalKparPath {
        std::string kpar_path;
    };
    struct MissingIriRemoteKparPath {
        std::string remote_kpar;
    };
    struct MissingIriIndexKparUrl {
        std::string index_kpar;
    };
    struct MissingIriRemoteGitUrl {
        std::string remote_git;
    };
    // No storage was given for a source's kind.
    struct MissingSrcPathStorage {
        std::string iri;
    };
    struct MissingRemoteSrcStorage {
        std::string iri;
    };
    struct MissingLocalKparStorage {
        std::string iri;
    };
    struct MissingRemoteKparStorage {
        std::string iri;
    };
    struct MissingIndexKparStorage {
        std::string iri;
    };
    struct MissingRemoteGitStorage {
        std::string iri;
    };
    // The git project's error, in the text; its causes follow it.
    struct GitDownload {
        std::string url;
        platform::ErrorPtr error;
    };
    struct InvalidRemoteSource {
        std::string url;
        platform::url::ParseError error;
    };
    // `cause` is the install error printed with its causes when the failure happened.
    struct InstallFail {
        std::string id;
        std::string cause;
    };
    struct InvalidProvidedVersion {
        std::string version;
        std::string iri;
        std::vector<std::string> provided_versions;
    };
    // The project's read error, in the text; its causes follow it.
    struct ProjectRead {
        platform::ErrorPtr error;
    };
    // The environment error is the cause.
    struct EnvRead {
        platform::ErrorPtr error;
    };
    struct EnvWrite {
        platform::ErrorPtr error;
    };
    using Variant =
        std::variant<BadChecksum, MissingSource, MissingIriSrcPath, MissingIriRemoteSrc, MissingIriLocalKparPath,
                     MissingIriRemoteKparPath, MissingIriIndexKparUrl, MissingIriRemoteGitUrl, MissingSrcPathStorage,
                     MissingRemoteSrcStorage, MissingLocalKparStorage, MissingRemoteKparStorage,
                     MissingIndexKparStorage, MissingRemoteGitStorage, GitDownload, InvalidRemoteSource, InstallFail,
                     InvalidProvidedVersion, ProjectRead, EnvRead, EnvWrite>;
};

// Failure of syncing an environment to a lock: the first one ends the sync.
class SyncError final : public model::VariantError<SyncErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
