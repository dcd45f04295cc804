/*
 * Gives publish failures their user-facing text and, where one is kept, the underlying error.
 * `message()` and `source()` visit the alternative held and let overload resolution pick a
 * `text_of` or `cause_of`. The two sets treat a new alternative differently: without a `text_of`
 * it does not compile, while without a `cause_of` it quietly reports no cause. Causes are handed
 * out as plain pointers to what the error holds, so they must not be used after it is gone.
 * Refused credentials have a formatter of their own, which adds advice based on the credential's
 * origin.
 */
#include "core/operations/publish/publish_error.hpp"

#include "platform/text/debug_quote.hpp"
#include "platform/time/time_format.hpp"

#include <fmt/format.h>

#ifndef BUNDRA_PROJECT_NAMING_DOCS_URL
// Only a default: a build that defines the macro beforehand supplies its own address, which must
// be something `fmt` can print.
#define BUNDRA_PROJECT_NAMING_DOCS_URL "https://docs.bundra.example/projects/naming/"
#endif

namespace bundra::operations {
namespace publish_error_text {

using E = PublishError;

constexpr std::string_view kSpdxListUrl = "https://spdx.org/licenses/";
constexpr std::string_view kSpdxTextsUrl = "https://github.com/spdx/license-list-data/tree/main/text";

// The numbers are method ids of the ZIP format. Other ids keep their number, so 9 reads
// `Unsupported(9)` and an entry with an unlisted method can still be described.
std::string method_name(std::uint16_t method) {
    switch (method) {
    case 0: return "Stored";
    case 8: return "Deflated";
    case 12: return "Bzip2";
    case 14: return "Lzma";
    case 93: return "Zstd";
    default: return fmt::format("Unsupported({})", method);
    }
}

// A kind other than SysML counts as KerML, both here and in `extension_of`; a third kind would
// need both changed.
std::string_view language_name(MetamodelKind kind) { return kind == MetamodelKind::SysML ? "SysMLv2" : "KerML"; }
std::string_view extension_of(MetamodelKind kind) { return kind == MetamodelKind::SysML ? ".sysml" : ".kerml"; }

// The client's message with every cause, as one line.
std::string full_text(const platform::Error& error) {
    // The first message stands alone and each cause is put after a colon: `request failed` caused
    // by `timed out` gives `request failed: timed out`. A null source ends the chain.
    std::string text = error.message();
    for (const platform::Error* cause = error.source(); cause != nullptr; cause = cause->source())
        text += ": " + cause->message();
    return text;
}

// In these overloads, paths, names and server texts are passed as arguments and never joined into
// the format string, so braces in them are printed as they are. The line breaks are part of the
// message.
std::string text_of(const E::ExecInArchive& e) {
    return fmt::format("archive contains a file with executable permissions `{}`;\n        archive containing "
                       "executable files cannot be published for security reasons",
                       e.path);
}
std::string text_of(const E::OverlappingFiles&) { return "archive is corrupt: it contains overlapping files"; }
std::string text_of(const E::CompressedDirEntry& e) {
    return fmt::format("archive is corrupt: directory entry for `{}`\n        is marked as compressed with {}, but "
                       "directory entries\ndo not have any content to compress",
                       e.path, method_name(e.comp));
}
// Neither the path nor the reason is in this text; the reason is reached through `source()`, which
// returns the path check's error.
std::string text_of(const E::InvalidPathInArchive&) { return "archive contains an item with an invalid path"; }
std::string text_of(const E::UnsupportedCompression& e) {
    return fmt::format("archive contains a file `{}` which uses unsupported\n{} compression; published archives "
                       "currently must use DEFLATE\ncompression for all files",
                       e.path, method_name(e.comp));
}
std::string text_of(const E::Encrypted& e) {
    return fmt::format("archive contains an encrypted file `{}`;\n        archives with encrypted files cannot be "
                       "published",
                       e.path);
}
std::string text_of(const E::Symlink& e) {
    return fmt::format("archive contains a symbolic link `{}`; symbolic links\n        are forbidden for security "
                       "reasons",
                       e.path);
}
std::string text_of(const E::NonexistentSymbolExported& e) {
    return fmt::format("metadata indicates that project file `{}`\nexports `{}`, but it does not; it exports:\n{}",
                       e.path, e.symbol, platform::text::debug_list(e.actual_symbols));
}
std::string text_of(const E::IncorrectFileChecksum& e) {
    return fmt::format("project metadata has incorrect checksum for source file `{}`:\nexpected: {}\n  actual: {}",
                       e.path, e.expected, e.actual);
}
std::string text_of(const E::UnsupportedFileChecksumType& e) {
    return fmt::format("unsupported checksum algorithm `{}` for file `{}`\nonly SHA256 is currently supported",
                       model::checksum_algorithm_name(e.alg), e.path);
}
std::string text_of(const E::UnexpectedFile& e) {
    return fmt::format("archive contains unexpected file `{}`,\nwhich is not mentioned in project metadata and is not "
                       "an expected\nlicense/readme/changelog file; remove this file from the archive",
                       e.path);
}
// Two separate states: here the `checksum` field is absent, whereas `EmptyChecksum` means it is
// present but lists nothing.
std::string text_of(const E::MissingChecksum&) { return "project does not include `checksum` field in `.meta.json`"; }
std::string text_of(const E::EmptyChecksum&) {
    return "project doesn't list any source files (empty `checksum` field in\n`.meta.json`); the project is not "
           "useful if it has no files\n(did you forget to include them?)";
}
std::string text_of(const E::IndexFail&) { return "failed to index file"; }
// The archive lacks a file that the metadata lists. `MissingChecksumForFile` is the reverse, a
// source file that the metadata does not list.
std::string text_of(const E::MissingFile& e) {
    return fmt::format("project does not include source file `{}`,\nwhich is mentioned by `checksum` field of "
                       "`.meta.json`",
                       e.path);
}
std::string text_of(const E::MissingChecksumForFile& e) {
    return fmt::format("project metadata does not include a checksum for source file `{}`", e.path);
}
// The extension and the language name both derive from `metamodel`, while the identifier is quoted
// as the project gave it. For SysML the text asks for `.sysml` and `SysMLv2`.
std::string text_of(const E::IncorrectFileFormat& e) {
    return fmt::format("project includes source file `{}`, which does not have expected\nfile extension `{}`; project "
                       "metamodel `{}`\nrequires all source files to be {}",
                       e.path, extension_of(e.metamodel), e.metamodel_iri, language_name(e.metamodel));
}
// `path` is the one file not found, `license` the project's whole license expression, which may
// call for several files.
std::string text_of(const E::MissingLicenseFile& e) {
    return fmt::format("archive does not include license file `{}`, required because\nthe project's license is `{}`, "
                       "and every license/exception\nmust have its corresponding file; it is recommended to use\nSPDX "
                       "license text files from {} or\n{}\njust note that some of them have placeholder "
                       "copyright\nholder/dates in the text that should be replaced",
                       e.path, e.license, kSpdxListUrl, kSpdxTextsUrl);
}
std::string text_of(const E::UnsupportedMetamodel& e) {
    return fmt::format("metamodel `{}` cannot be used; only SysML/KerML\nmetamodels are currently allowed in the index",
                       e.metamodel);
}
std::string text_of(const E::MissingMetamodel&) { return "project does not have a metamodel set"; }
std::string text_of(const E::InvalidMetamodelVersion& e) {
    return fmt::format("project metamodel `{}` has invalid version `{}`", e.metamodel, e.version);
}
std::string text_of(const E::UnknownStdLib& e) {
    return fmt::format("project usage includes unknown standard library `{}`", e.name);
}
std::string text_of(const E::InvalidStdLibVersion& e) {
    return fmt::format("project usage of standard library `{}` specifies invalid version `{}`", e.name, e.std_version);
}
std::string text_of(const E::StdWithVersionConstraint& e) {
    return fmt::format("standard library usage `{}`\nhas a version constraint `{}`, but it is meaningless for direct "
                       "URL usages",
                       e.name, e.vc);
}
std::string text_of(const E::InvalidPurl& e) { return fmt::format("invalid Bundra project identifier `{}`", e.name); }
std::string text_of(const E::DisallowedUsage& e) {
    return fmt::format("project usage includes `{}`,\nwhich is neither in the index nor a SysML/KerML standard library",
                       e.name);
}
std::string text_of(const E::PathUsage& e) {
    return fmt::format("project uses local project at `{}`\nand therefore cannot be published; if the project being "
                       "published\n        uses projects that are not yet in the index, publish them first",
                       e.path);
}
// `name` is the bare middle part of the file name: `meta` yields `.meta.json`.
std::string text_of(const E::InfoMetaValidation& e) { return fmt::format("KPAR's `.{}.json` is invalid", e.name); }
std::string text_of(const E::Io& e) { return e.error.message(); }
// Shares its wording with `KparReadZip`, as `KparFileRead` does with `KparFileReadIo`. The members
// of each pair differ only in the error that `cause_of` returns, so the text alone does not tell
// them apart.
std::string text_of(const E::KparRead& e) { return fmt::format("failed to read KPAR `{}`", e.kpar_path); }
std::string text_of(const E::KparReadZip& e) { return fmt::format("failed to read KPAR `{}`", e.kpar_path); }
std::string text_of(const E::KparFileRead& e) {
    return fmt::format("failed to read file `{}` from the archive", e.path);
}
std::string text_of(const E::KparFileReadIo& e) {
    return fmt::format("failed to read file `{}` from the archive", e.path);
}
std::string text_of(const E::ProjectNotAtRoot& e) {
    return fmt::format("archive `{}` does not contain a project at its root,\nthe project is at `{}` within the "
                       "archive;\nproject must be at the root of the archive for publishing",
                       e.kpar_path, e.root_in_kpar);
}
std::string text_of(const E::MissingInfo&) { return "missing project info in kpar"; }
std::string text_of(const E::MissingMeta&) { return "missing project metadata in kpar"; }
std::string text_of(const E::MissingPublisher&) {
    return fmt::format("missing publisher in project info; publisher has\nto be set for publishing, for more details "
                       "see\n{}",
                       BUNDRA_PROJECT_NAMING_DOCS_URL);
}
// The rules are only worded here, not enforced. If the accepted form of a publisher changes, this
// text has to follow; the same goes for `InvalidName`, which additionally allows dots.
std::string text_of(const E::InvalidPublisher& e) {
    return fmt::format("publisher `{}` cannot be used for publishing;\nit must be 3-50 characters, use only ASCII "
                       "letters and\nnumbers, may include single spaces or hyphens between\nwords, and must start and "
                       "end with a letter or number",
                       e.publisher);
}
std::string text_of(const E::InvalidName& e) {
    return fmt::format("name `{}` cannot be used for publishing;\n        it must be 3-50 characters, use only ASCII "
                       "letters and\nnumbers, may include single spaces, hyphens, or dots\nbetween words, and must "
                       "start and end with a letter or number",
                       e.name);
}
std::string text_of(const E::VersionBuildMetadata& e) {
    return fmt::format("version `{}` cannot be used for publishing: build\nmetadata (`+...`) cannot be used for "
                       "projects in the index",
                       e.version);
}
std::string text_of(const E::MissingLicense&) {
    return "missing license in project info; it is required for publishing";
}
// The parser's message is put into the text itself, and no `cause_of` overload exists for this
// kind, so the parse failure is not reported a second time as a cause.
std::string text_of(const E::InvalidLicense& e) {
    return fmt::format("license `{}` cannot be used for publishing; it must\nbe a valid SPDX license expression, but "
                       "failed to parse:\n{}",
                       e.license, e.err.message());
}
// `Auth` and `Bearer` add no words of their own: the inner error's message becomes the message of
// the whole.
std::string text_of(const E::Auth& e) { return e.error.message(); }
std::string text_of(const E::Bearer& e) { return e.error.message(); }
std::string text_of(const E::Http& e) { return fmt::format("HTTP request failed: {}", full_text(e.source)); }
std::string text_of(const E::ResponseBody& e) {
    return fmt::format("failed to read server response body: {}", full_text(e.source));
}
std::string text_of(const E::ServerError& e) { return fmt::format("server error ({}): {}", e.status, e.body); }
std::string text_of(const E::AuthError& e) { return fmt::format("authentication failed: {}", e.message); }
std::string text_of(const E::PublishAuthFailed& e) { return publish_auth_error_fmt(e.status, e.detail, e.provenance); }
// The expiry is printed in UTC, so the text does not depend on the machine's time zone.
std::string text_of(const E::StoredCredentialExpired& e) {
    return fmt::format("the stored credential for `{}` expired at {}, so publish stopped\nbefore uploading (a matching "
                       "`BUNDRA_CRED_*` environment credential would take\nprecedence instead)",
                       e.key, platform::time::format_utc_timestamp(e.expires_at));
}
std::string text_of(const E::Conflict& e) {
    return fmt::format("conflict: package version already exists: {}", e.message);
}
std::string text_of(const E::BadRequest& e) { return fmt::format("bad request: {}", e.message); }
std::string text_of(const E::NotFound& e) { return fmt::format("publish endpoint not found: {}", e.message); }
std::string text_of(const E::KparTooLarge& e) {
    return fmt::format("KPAR file is unexpectedly large ({} bytes, limit is {} bytes); verify you are publishing the "
                       "correct file",
                       e.size, e.limit);
}

const platform::Error* cause_of(const E::InvalidPathInArchive& e) { return &e.source; }
const platform::Error* cause_of(const E::IndexFail& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidPurl& e) { return &e.source; }
const platform::Error* cause_of(const E::InfoMetaValidation& e) { return &e.source; }
const platform::Error* cause_of(const E::KparRead& e) { return &e.source; }
const platform::Error* cause_of(const E::KparReadZip& e) { return &e.source; }
// The source is held through a pointer here, so `get()` lends it without giving up ownership, and
// an empty pointer reads as no cause.
const platform::Error* cause_of(const E::KparFileRead& e) { return e.source.get(); }
const platform::Error* cause_of(const E::KparFileReadIo& e) { return e.source.get(); }
// Steps over the wrapped error to its own source. `text_of` already shows that error's message, so
// returning the error itself would make a printed chain say the same thing twice.
const platform::Error* cause_of(const E::Auth& e) { return e.error.source(); }
const platform::Error* cause_of(const E::Bearer& e) { return e.error.source(); }
const platform::Error* cause_of(const E::Http& e) { return &e.source; }
const platform::Error* cause_of(const E::ResponseBody& e) { return &e.source; }
// Chosen only when no overload above fits, because a non-template function wins over a template on
// an equal match. An alternative that gains a source needs its own overload, or its cause is lost
// without a compile error.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace publish_error_text

// The call is qualified, so only overloads declared above this point are found; a new `text_of`
// belongs in the namespace above, not after this function.
std::string PublishError::message() const {
    return visit([](const auto& v) { return publish_error_text::text_of(v); });
}

const platform::Error* PublishError::source() const {
    return visit([](const auto& v) { return publish_error_text::cause_of(v); });
}

// Builds the text in up to three parts: the status line, a hint about the credential's origin, and
// a note for 403. Only 401 is called an authentication failure; any other status reads as failed
// authorization with its number.
std::string publish_auth_error_fmt(int status, std::string_view detail, const CredentialProvenance& provenance) {
    std::string text = status == 401 ? fmt::format("authentication failed (HTTP 401): {}", detail)
                                     : fmt::format("authorization failed (HTTP {}): {}", status, detail);
    switch (provenance.kind) {
    case CredentialProvenance::Kind::Env:
        // `{0}` is used twice, so the name `FOO` yields both `BUNDRA_CRED_FOO` and
        // `BUNDRA_CRED_FOO_BEARER_TOKEN`.
        text +=
            fmt::format("\nthe publish credential came from `BUNDRA_CRED_{0}`; unset it or rotate\n`BUNDRA_CRED_{0}_"
                        "BEARER_TOKEN` (environment credentials take precedence\nover stored credentials, so "
                        "re-authenticating alone cannot replace it)",
                        provenance.name);
        break;
    case CredentialProvenance::Kind::Stored:
        text += fmt::format("\nthe publish credential came from the stored credential for `{}`", provenance.name);
        break;
    // No hint is added, as this kind of credential has no configured name to point to. The case is
    // spelled out so that the switch covers it knowingly.
    case CredentialProvenance::Kind::TrustedPublishing: break;
    }
    // Independent of the origin, so it follows the hint if there is one: a 403 with a stored
    // credential for `x` gives three lines when `detail` is a single line.
    if (status == 403) text += "\na token for a different project or account cannot publish here";
    return text;
}

} // namespace bundra::operations
