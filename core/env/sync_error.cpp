/*
 * Gives each failure of a sync its text and its cause, with `message()` and `source()` each
 * visiting the held variant and picking the overload for it. `text_of` has no fallback, so a new
 * variant does not compile until it has a text, while `cause_of` falls back to no cause. Text and
 * cause of a variant have to be changed together: an error already shown in the text must not be
 * returned as the cause too, or a printed chain would repeat it.
 */
#include "core/env/sync_error.hpp"

#include "core/env/env_checksum.hpp"
#include "core/model/held_error.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace bundra::env {
namespace sync_error_text {

using E = SyncError;
using model::held_error;

// Both checksums of a mismatch pass through this one conversion, so the expected and the actual
// value appear in the same notation.
std::string shown(const project::StoredChecksum& checksum) {
    return env_project_checksum_fmt(env_checksum_of(checksum));
}

// With `src_path` and `libs/a` this reads "no IRI given for project with src_path = `libs/a` in
// lockfile".
std::string missing_iri(std::string_view key, std::string_view location) {
    return fmt::format("no IRI given for project with {} = `{}` in lockfile", key, location);
}

// The word "storage" follows the argument, so callers pass a phrase that reads well before it,
// such as "local kpar (type `local_kpar`)".
std::string missing_storage(std::string_view iri, std::string_view storage) {
    return fmt::format("cannot handle project with IRI `{}` residing in {} storage", iri, storage);
}

std::string text_of(const E::BadChecksum& e) {
    return fmt::format("incorrect checksum for project with `{}` in lockfile:\nexpected `{}`, but the actual is\n`{}`",
                       e.id, shown(e.expected), shown(e.actual));
}
std::string text_of(const E::MissingSource& e) {
    return fmt::format("project with identifiers {} has no known sources in lockfile",
                       platform::text::debug_list(e.identifiers));
}
std::string text_of(const E::MissingIriSrcPath& e) { return missing_iri("src_path", e.src_path); }
std::string text_of(const E::MissingIriRemoteSrc& e) { return missing_iri("remote_src", e.remote_src); }
// The key is not always the variant's name in small letters: here it is `kpar_path`, without
// "local".
std::string text_of(const E::MissingIriLocalKparPath& e) { return missing_iri("kpar_path", e.kpar_path); }
std::string text_of(const E::MissingIriRemoteKparPath& e) { return missing_iri("remote_kpar", e.remote_kpar); }
std::string text_of(const E::MissingIriIndexKparUrl& e) { return missing_iri("index_kpar", e.index_kpar); }
std::string text_of(const E::MissingIriRemoteGitUrl& e) { return missing_iri("remote_git", e.remote_git); }
std::string text_of(const E::MissingSrcPathStorage& e) {
    return missing_storage(e.iri, "local file (type `local_src`)");
}
std::string text_of(const E::MissingRemoteSrcStorage& e) {
    return missing_storage(e.iri, "remote (type `remote_src`)");
}
std::string text_of(const E::MissingLocalKparStorage& e) {
    return missing_storage(e.iri, "local kpar (type `local_kpar`)");
}
std::string text_of(const E::MissingRemoteKparStorage& e) {
    return missing_storage(e.iri, "remote kpar (type `remote_kpar`)");
}
std::string text_of(const E::MissingIndexKparStorage& e) {
    return missing_storage(e.iri, "index kpar (type `index_kpar`)");
}
std::string text_of(const E::MissingRemoteGitStorage& e) {
    return missing_storage(e.iri, "remote git repo (type `remote_git`)");
}
std::string text_of(const E::GitDownload& e) {
    return fmt::format("failed to download git project from {}: {}", e.url, held_error(e.error).message());
}
std::string text_of(const E::InvalidRemoteSource& e) {
    return fmt::format("invalid remote source URL `{}`:\n{}", e.url, e.error.message());
}
// The cause is put into the text in full, and `cause_of` has no overload for this variant, so
// nothing follows it in the chain.
std::string text_of(const E::InstallFail& e) {
    return fmt::format("failed to install project `{}`:\n{}", e.id, e.cause);
}
std::string text_of(const E::InvalidProvidedVersion& e) {
    return fmt::format("tried to install a non-provided version {} of `{}`, which is\nan IRI marked as being provided "
                       "by your tooling; provided versions are:\n{}",
                       e.version, e.iri, platform::text::debug_list(e.provided_versions));
}
std::string text_of(const E::ProjectRead& e) {
    return fmt::format("project read error: {}", held_error(e.error).message());
}
// Leaves out the environment error's own message, because `cause_of` returns that error itself.
std::string text_of(const E::EnvRead&) { return "environment read error"; }
std::string text_of(const E::EnvWrite&) { return "environment write error"; }

// An error shown inside the text passes on its own causes; an environment error is the cause.
const platform::Error* cause_of(const E::GitDownload& e) { return held_error(e.error).source(); }
// If the held error A was caused by B, the text above names A and this returns B; for `EnvRead`
// the text names neither and the cause is A.
const platform::Error* cause_of(const E::ProjectRead& e) { return held_error(e.error).source(); }
const platform::Error* cause_of(const E::EnvRead& e) { return &held_error(e.error); }
const platform::Error* cause_of(const E::EnvWrite& e) { return &held_error(e.error); }
// An ordinary overload wins over a template that matches equally well, so this takes just the
// variants without one above.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace sync_error_text

std::string SyncError::message() const {
    return visit([](const auto& v) { return sync_error_text::text_of(v); });
}

const platform::Error* SyncError::source() const {
    return visit([](const auto& v) { return sync_error_text::cause_of(v); });
}

} // namespace bundra::env
