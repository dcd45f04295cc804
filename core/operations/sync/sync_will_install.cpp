/*
 * Answers, for one locked project, whether a sync has to install it. Two lookups feed that answer:
 * one matches the project's identifiers against the provided projects, the other against the
 * stage's entries and the checksums they recorded. Both take the identifiers in lock order and
 * leave the stage unchanged. The identifiers handed back are views that own no text, so they must
 * not outlive what they were taken from.
 */
#include "core/operations/sync/sync_will_install.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace bundra::operations {

using env::SyncError;
using lock::Source;

namespace {

// Whether an entry recorded the checksum an install from `source` records (an archive's digest
// as `kpar_cksum`, a source tree's as `src_cksum`), compared in place: every kept project of
// every sync passes here.
bool records_expected_checksum(const env::EnvProjectChecksum& recorded, const Source& source) {
    using Kind = env::EnvProjectChecksum::Kind;
    return std::visit(
        [&](const auto& s) {
            // The fields a source type has choose the branch. The kind must match as well as the
            // text, so an entry recorded as `Src` never satisfies an archive's digest.
            if constexpr (requires { s.kpar_digest; })
                return recorded.kind == Kind::Kpar && s.kpar_digest == recorded.value;
            else if constexpr (requires { s.checksum; })
                return recorded.kind == Kind::Src && s.checksum == recorded.value;
            else
                return false; // editable and git sources record no checksum
        },
        source.variant);
}

} // namespace

std::optional<InstalledEntry> installed_entry(const lock::Project& project, const env::EnvManifestStage& stage) {
    if (project.identifiers.empty()) return std::nullopt;
    return installed_entry(project, stage, stage.find(project.identifiers.front(), project.version));
}

std::optional<InstalledEntry> installed_entry(const lock::Project& project, const env::EnvManifestStage& stage,
                                              std::optional<std::size_t> first_found) {
    bool first = true;
    for (const std::string_view id : project.identifiers) {
        // An empty `first_found` means the first identifier was looked up and not found, so it is
        // not searched again. A position given here must come from this same stage, as it indexes
        // its entries.
        const auto position = first ? first_found : stage.find(id, project.version);
        first = false;
        if (!position) continue;
        const env::EnvProject& entry = stage.entries()[*position];
        // An entry without a checksum proves nothing, but a later identifier may still match.
        if (!entry.checksum) continue;
        for (const Source& source : project.sources)
            if (records_expected_checksum(*entry.checksum, source)) return InstalledEntry{id, *position};
    }
    return std::nullopt;
}

std::optional<std::string_view> installed_identifier(const lock::Project& project, const env::EnvManifestStage& stage) {
    const auto entry = installed_entry(project, stage);
    return entry ? std::optional(entry->identifier) : std::nullopt;
}

std::optional<std::expected<std::string_view, SyncError>> provided_check(const lock::Project& project,
                                                                         const ProvidedProjects& provided) {
    for (const std::string_view id : project.identifiers) {
        const auto found = provided.find(std::string(id));
        if (found == provided.end()) continue;
        std::vector<std::string> versions;
        for (const model::ProjectContents& p : found->second) {
            auto version = model::project_contents_read_version(p);
            if (!version) continue;
            if (*version == project.version) return std::string_view(id);
            versions.push_back(std::move(*version));
        }
        // The first provided identifier decides: locked at 2.0 with 1.0 and 1.1 provided, this
        // fails listing both, and later identifiers are not tried. Unreadable versions are left
        // out of the list.
        return std::unexpected(
            SyncError(SyncError::InvalidProvidedVersion{project.version, std::string(id), std::move(versions)}));
    }
    return std::nullopt;
}

bool may_keep_installed(const lock::Project& project, const ProvidedProjects& provided) {
    if (project.identifiers.empty() || project.sources.empty()) return false;
    // A version mismatch also counts as provided here, because only the outer optional is tested;
    // the error itself is dropped.
    return provided.empty() || !provided_check(project, provided);
}

bool needs_install(const lock::Project& project, const ProvidedProjects& provided,
                   std::optional<std::string_view> installed) {
    return may_keep_installed(project, provided) && !installed;
}

bool sync_will_install(const lock::Project& project, const env::EnvManifestStage& stage,
                       const ProvidedProjects& provided) {
    return needs_install(project, provided, installed_identifier(project, stage));
}

} // namespace bundra::operations
