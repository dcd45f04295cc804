/*
 * Gives each alternative of `IndexAddError` its text for the user and the error behind it. Two
 * overload sets do the work: `text_of` chooses the wording by the alternative's type and
 * `cause_of` the next error in the chain, and the two members at the end visit the stored variant
 * with them. An alternative without a `text_of` overload does not compile, but one without a
 * `cause_of` overload silently falls to the template and reports no cause, so a new alternative
 * that wraps an error needs both.
 */
#include "core/operations/index/index_add_error.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace index_add_error_text {

using E = IndexAddError;

constexpr std::string_view kInfoFile = ".project.json";

std::string text_of(const E::IndexRootNotFound& e) {
    return fmt::format("index root directory `{}` not found", e.index_root);
}
// The parameter is unnamed because the text replaces the open error with advice. `cause_of` has no
// overload for this type either, so the error can only be reached through the variant.
std::string text_of(const E::NotAnIndex&) {
    return fmt::format("current directory is not an index as it doesn't have {} file; make sure you run `bundra "
                       "index init` in this directory before adding any packages",
                       "index.json");
}
// Speaks with the wrapped error's own words. `cause_of` therefore continues with that error's
// source and not with the error itself, or the same text would appear twice in a printed chain.
// `ProjectRead` and `InvalidIri` follow the same pattern.
std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::IoWithCleanupSuccess&) { return "adding version failed; no files changed"; }
// An error has only one cause, and that place goes to the failed write, so the cleanup error has
// to be part of this line to be seen at all.
std::string text_of(const E::IoWithCleanupFailure& e) {
    return fmt::format("adding version failed; cleanup also unsuccessful (error {})", e.cleanup_error.message());
}
// Names only the file; what is wrong in it comes from the parse error that `cause_of` returns.
std::string text_of(const E::InvalidJsonFile& e) {
    return fmt::format("patching json `{}` failed as the current contents are invalid", e.path);
}
std::string text_of(const E::MissingInfo& e) {
    return fmt::format("{} file is missing from KPAR `{}`", kInfoFile, e.kpar_path);
}
std::string text_of(const E::MissingMeta& e) {
    return fmt::format("{} file is missing from the KPAR `{}`", ".meta.json", e.kpar_path);
}
std::string text_of(const E::ProjectDigest&) { return "failed to compute project digest"; }
std::string text_of(const E::ProjectRead& e) { return e.error.message(); }
std::string text_of(const E::InvalidProject& e) { return fmt::format("KPAR `{}` is invalid", e.kpar_path); }
std::string text_of(const E::VersionHasBuildMetadata& e) {
    return fmt::format("Version {} is not allowed to have build metadata in (from {} in KPAR `{}`)",
                       e.version.to_string(), kInfoFile, e.kpar_path);
}
std::string text_of(const E::InvalidIri& e) { return e.error.message(); }
std::string text_of(const E::InvalidPublisherInProject& e) {
    return fmt::format("invalid publisher `{}` in {} of KPAR {}", e.publisher, kInfoFile, e.kpar_path);
}
std::string text_of(const E::InvalidNameInProject& e) {
    return fmt::format("invalid name `{}` in {} of KPAR {}", e.name, kInfoFile, e.kpar_path);
}
// Shows the normalized name because that is the value compared with the IRI, so both sides of the
// mismatch are in the same form.
std::string text_of(const E::InconsistentName& e) {
    return fmt::format("{} specifies project name {}, which must be the same as normalized name {} from {}", e.iri,
                       e.iri_name, e.normalized_name, kInfoFile);
}
std::string text_of(const E::MissingPublisherSpecifiedInIri& e) {
    return fmt::format("IRI {} is of the form pkg:bundra/<publisher>/<name>, but that's only allowed for projects "
                       "which specify publisher in {}",
                       e.iri, kInfoFile);
}
std::string text_of(const E::InconsistentPublisher& e) {
    return fmt::format("{} specifies project publisher {}, which must be the same as normalized publisher {} from {} "
                       "(if the latter is present)",
                       e.iri, e.iri_publisher, e.normalized_publisher, kInfoFile);
}
std::string text_of(const E::MissingPublisherAndIri&) {
    return fmt::format("project iri is unclear, either it must be provided, or {} needs to specify publisher (in "
                       "which case the iri would be pkg:bundra/<publisher>/<name>)",
                       kInfoFile);
}
std::string text_of(const E::ProjectRemoved& e) {
    return fmt::format("project {} is removed so no new version can be added", e.iri);
}
std::string text_of(const E::DuplicateProject& e) {
    return fmt::format("two projects with iri {} found in {}", e.iri, "index.json");
}
// The version is the raw string from the file, as it could not be parsed; the parse error follows
// as the cause.
std::string text_of(const E::InvalidExistingVersion& e) {
    return fmt::format("`{}` contains invalid semantic version {}", e.versions_path, e.version);
}
std::string text_of(const E::DuplicateVersion& e) {
    return fmt::format("file `{}` contains duplicate version {}", e.path, e.version);
}
std::string text_of(const E::VersionAlreadyExists& e) {
    return fmt::format("{} version {} already exists", e.iri, e.version.to_string());
}
std::string text_of(const E::VersionYanked& e) {
    return fmt::format("{} version {} is yanked so it cannot be added again; yanked version can only stay yanked or "
                       "be removed",
                       e.iri, e.version.to_string());
}
std::string text_of(const E::VersionRemoved& e) {
    return fmt::format("{} version {} is removed so it cannot be added again; removed version can only stay removed",
                       e.iri, e.version.to_string());
}
std::string text_of(const E::ProjectNotAtRoot& e) {
    return fmt::format("archive `{}` does not contain a project at its root,\nthe project is at `{}` within the "
                       "archive;\nproject must be at the root of the archive",
                       e.kpar_path, e.root_in_kpar);
}

// Skips the wrapped error, whose message is already this error's message.
const platform::Error* cause_of(const E::Io& e) { return e.error.source(); }
// The address lies inside the variant, so the cause is valid only as long as the `IndexAddError`
// that holds it.
const platform::Error* cause_of(const E::IoWithCleanupSuccess& e) { return &e.source; }
const platform::Error* cause_of(const E::IoWithCleanupFailure& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidJsonFile& e) { return &e.source; }
// The text says only that the digest failed, so the held error is returned whole and supplies the
// reason.
const platform::Error* cause_of(const E::ProjectDigest& e) { return e.error.get(); }
const platform::Error* cause_of(const E::ProjectRead& e) { return e.error.source(); }
const platform::Error* cause_of(const E::InvalidProject& e) { return &e.source; }
const platform::Error* cause_of(const E::InvalidIri& e) { return e.error.source(); }
const platform::Error* cause_of(const E::InvalidExistingVersion& e) { return &e.source; }
// Catches the alternatives without an overload of their own: for an exact match a plain function
// is preferred to a template, so the overloads above still win.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace index_add_error_text

// The generic lambda is instantiated for each alternative, so the overload is picked at compile
// time from the variant's type list.
std::string IndexAddError::message() const {
    return visit([](const auto& v) { return index_add_error_text::text_of(v); });
}

// The lambda must take its argument by reference: with a copy, the overloads that return
// `&e.source` would hand out a pointer to a destroyed object.
const platform::Error* IndexAddError::source() const {
    return visit([](const auto& v) { return index_add_error_text::cause_of(v); });
}

} // namespace bundra::operations
