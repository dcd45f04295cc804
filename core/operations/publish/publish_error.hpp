#pragma once

#include "core/auth/bearer_selection.hpp"
#include "core/model/checksum_algorithm.hpp"
#include "core/model/purl.hpp"
#include "core/model/relative_path.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "core/operations/auth/publish_auth_error.hpp"
#include "core/project/local_kpar_error.hpp"
#include "core/symbols/symbol_extraction_error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/http/http_error.hpp"
#include "platform/spdx/spdx_error.hpp"
#include "platform/time/instant.hpp"
#include "platform/zip/zip_error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bundra::operations {

// The language a project's metamodel names; it decides the extension of every source file.
enum class MetamodelKind { SysML, KerML };

// Where the credential of an upload came from, for the hint of a refused upload.
struct CredentialProvenance {
    enum class Kind { Stored, Env, TrustedPublishing };
    Kind kind = Kind::TrustedPublishing;
    std::string name{}; // the stored key, or the `<X>` of `BUNDRA_CRED_<X>`
};

struct PublishErrorVariants {
    // ---- the checks of the archive ----
    struct ExecInArchive {
        std::string path;
    };
    struct OverlappingFiles {};
    struct CompressedDirEntry {
        std::string path;
        std::uint16_t comp; // zip compression method
    };
    struct InvalidPathInArchive {
        model::RelativePathError source;
    };
    struct UnsupportedCompression {
        std::string path;
        std::uint16_t comp;
    };
    struct Encrypted {
        std::string path;
    };
    struct Symlink {
        std::string path;
    };
    struct NonexistentSymbolExported {
        std::string path;
        std::string symbol;
        std::vector<std::string> actual_symbols;
    };
    struct IncorrectFileChecksum {
        std::string path;
        std::string expected;
        std::string actual;
    };
    struct UnsupportedFileChecksumType {
        std::string path;
        model::ChecksumAlgorithm alg;
    };
    struct UnexpectedFile {
        std::string path;
    };
    struct MissingChecksum {};
    struct EmptyChecksum {};
    struct IndexFail {
        symbols::SymbolExtractionError source;
    };
    struct MissingFile {
        std::string path;
    };
    struct MissingChecksumForFile {
        std::string path;
    };
    struct IncorrectFileFormat {
        std::string path;
        std::string metamodel_iri;
        MetamodelKind metamodel;
    };
    struct MissingLicenseFile {
        std::string path;
        std::string license;
    };
    struct UnsupportedMetamodel {
        std::string metamodel;
    };
    struct MissingMetamodel {};
    struct InvalidMetamodelVersion {
        std::string metamodel;
        std::string version;
    };
    struct UnknownStdLib {
        std::string name;
    };
    struct InvalidStdLibVersion {
        std::string name;
        std::string std_version;
    };
    struct StdWithVersionConstraint {
        std::string name;
        std::string vc;
    };
    struct InvalidPurl {
        std::string name;
        model::PurlError source;
    };
    struct DisallowedUsage {
        std::string name;
    };
    struct PathUsage {
        std::string path;
    };
    struct InfoMetaValidation {
        std::string name; // "project" or "meta"
        model::InterchangeProjectValidationError source;
    };
    // Shown as the file-system error itself, without a cause.
    struct Io {
        platform::fs::FsIoError error;
    };
    struct KparRead {
        project::LocalKparError source;
        std::string kpar_path;
    };
    struct KparReadZip {
        platform::zip::ZipError source;
        std::string kpar_path;
    };
    struct KparFileRead {
        std::string path;
        platform::ErrorPtr source;
    };
    struct KparFileReadIo {
        std::string path;
        platform::ErrorPtr source;
    };
    struct ProjectNotAtRoot {
        std::string kpar_path;
        std::string root_in_kpar;
    };
    struct MissingInfo {};
    struct MissingMeta {};
    struct MissingPublisher {};
    struct InvalidPublisher {
        std::string publisher;
    };
    struct InvalidName {
        std::string name;
    };
    struct VersionBuildMetadata {
        std::string version;
    };
    struct MissingLicense {};
    struct InvalidLicense {
        std::string license;
        platform::spdx::SpdxError err;
    };
    // ---- choosing the credential and uploading ----
    // The API root check and every step of trusted publishing: shown as that error itself.
    struct Auth {
        operations::PublishAuthError error;
    };
    // No bearer credential, or several, for the upload URL: shown as that error itself.
    struct Bearer {
        auth::PublishBearerError error;
    };
    struct Http {
        platform::http::HttpError source;
    };
    struct ResponseBody {
        platform::http::HttpError source;
    };
    struct ServerError {
        int status;
        std::string body;
    };
    struct AuthError {
        std::string message;
    };
    struct PublishAuthFailed {
        int status;
        std::string detail;
        CredentialProvenance provenance;
    };
    struct StoredCredentialExpired {
        std::string key;
        platform::time::Instant expires_at;
    };
    struct Conflict {
        std::string message;
    };
    struct BadRequest {
        std::string message;
    };
    struct NotFound {
        std::string message;
    };
    struct KparTooLarge {
        std::uint64_t size;
        std::uint64_t limit;
    };

    using Variant =
        std::variant<ExecInArchive, OverlappingFiles, CompressedDirEntry, InvalidPathInArchive, UnsupportedCompression,
                     Encrypted, Symlink, NonexistentSymbolExported, IncorrectFileChecksum, UnsupportedFileChecksumType,
                     UnexpectedFile, MissingChecksum, EmptyChecksum, IndexFail, MissingFile, MissingChecksumForFile,
                     IncorrectFileFormat, MissingLicenseFile, UnsupportedMetamodel, MissingMetamodel,
                     InvalidMetamodelVersion, UnknownStdLib, InvalidStdLibVersion, StdWithVersionConstraint,
                     InvalidPurl, DisallowedUsage, PathUsage, InfoMetaValidation, Io, KparRead, KparReadZip,
                     KparFileRead, KparFileReadIo, ProjectNotAtRoot, MissingInfo, MissingMeta, MissingPublisher,
                     InvalidPublisher, InvalidName, VersionBuildMetadata, MissingLicense, InvalidLicense, Auth, Bearer,
                     Http, ResponseBody, ServerError, AuthError, PublishAuthFailed, StoredCredentialExpired, Conflict,
                     BadRequest, NotFound, KparTooLarge>;
};

// The one error of publishing: the checks of the archive, the choice of the credential and the
// upload. The failures of the API root check and of trusted publishing (`Auth`) and of the
// bearer choice (`Bearer`) are the authentication side's own errors, shown unchanged.
class PublishError final : public model::VariantError<PublishErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

// The text of a refused upload: the status line, where the credential came from (none for a
// trusted-publishing token), and for 403 that another project's token cannot publish here.
std::string publish_auth_error_fmt(int status, std::string_view detail, const CredentialProvenance& provenance);

} // namespace bundra::operations
