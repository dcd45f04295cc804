/*
 * Turns a project on disk into a manifest entry. The project's info is read and converted first,
 * then path and checksum are attached; env_entry_for_project finally either merges the identifiers
 * into an entry that has the same version and shares one of them, or appends the new entry.
 * Reading comes before any change to the manifest, so a failed read leaves it as it was.
 */
#include "core/env/env_entry_for_project.hpp"

#include "core/model/project_iri.hpp"
#include "platform/error/internal_error.hpp"

#include <unordered_set>
#include <utility>

namespace bundra::env {
namespace {

using Usage = model::InterchangeProjectUsageRaw;

// One empty part is enough to give no IRI, and the usage is then left out of the entry's usages.
std::optional<std::string> named_project_iri(const std::string& publisher, const std::string& name) {
    if (publisher.empty() || name.empty()) return std::nullopt;
    return model::project_iri_from_publisher_name(publisher, name);
}

// One overload per usage form, picked by std::visit in usage_env_iri; a new form needs its own
// overload here.
std::optional<std::string> env_iri_of(const Usage::Resource& usage) { return usage.resource; }
std::optional<std::string> env_iri_of(const Usage::Directory& usage) {
    return named_project_iri(usage.publisher, usage.name);
}
std::optional<std::string> env_iri_of(const Usage::KparPath& usage) {
    return named_project_iri(usage.publisher, usage.name);
}
std::optional<std::string> env_iri_of(const Usage::Unknown&) { return std::nullopt; }

LocalEnvError add_project_error(EnvAddProjectError error) {
    return LocalEnvError(LocalEnvError::AddProject{std::move(error)});
}

// The first entry of `version` that carries one of `identifiers`.
EnvProject* entry_sharing_identifier(EnvManifest& manifest, const std::string& version,
                                     const std::vector<std::string>& identifiers) {
    // The set holds views into `identifiers`, which must stay unchanged while it is in use.
    const std::unordered_set<std::string_view> given(identifiers.begin(), identifiers.end());
    for (EnvProject& entry : manifest.project) {
        // Versions are compared as text, so `1.0` and `1.0.0` do not match.
        if (entry.version != version) continue;
        for (const std::string_view identifier : entry.identifiers)
            if (given.contains(identifier)) return &entry;
    }
    return nullptr;
}

} // namespace

void add_missing_identifiers(EnvProject& entry, const std::vector<std::string>& identifiers) {
    // Strings, not views: the entry's texts move as identifiers are added.
    std::unordered_set<std::string> present;
    for (const std::string_view identifier : entry.identifiers)
        present.emplace(identifier);
    // insert reports false for a text already present, so repeats within `identifiers` are dropped
    // too: an entry with `a` that is given `b`, `a`, `b` ends with `a`, `b`.
    for (const std::string& identifier : identifiers)
        if (present.insert(identifier).second) entry.identifiers.push_back(identifier);
}

std::optional<std::string> usage_env_iri(const Usage& usage) {
    return std::visit([](const auto& form) { return env_iri_of(form); }, usage.form);
}

std::expected<EnvProject, LocalEnvError> read_env_entry_of_project(const project::LocalSrcProject& project,
                                                                   std::optional<EnvProjectChecksum> checksum) {
    auto files = project.read_project();
    if (!files) return std::unexpected(add_project_error(EnvAddProjectError::ProjectRead{std::move(files.error())}));
    auto& info = files->first;
    // A read can succeed and still bring no info, which is reported apart from a failed read.
    if (!info) return std::unexpected(add_project_error(EnvAddProjectError::MissingInfo{project.project_path}));
    // A missing nominal path is a mistake of the caller and not a state of the project on disk, so
    // it is thrown instead of returned.
    if (!project.nominal_path) throw platform::InternalError("BUG: no nominal path for project");
    EnvProject entry = env_entry_of_info(std::move(*info));
    entry.path = *project.nominal_path;
    entry.checksum = std::move(checksum);
    return entry;
}

EnvProject env_entry_of_info(model::InterchangeProjectInfoRaw info) {
    EnvProject entry;
    entry.publisher = std::move(info.publisher);
    entry.name = std::move(info.name);
    entry.version = std::move(info.version);
    // Usages keep their order, and one that yields no IRI is dropped without an error.
    for (const Usage& usage : info.usage)
        if (auto iri = usage_env_iri(usage)) entry.usages.push_back(std::move(*iri));
    return entry;
}

std::expected<void, LocalEnvError> env_entry_for_project(EnvManifest& manifest, std::vector<std::string> identifiers,
                                                         const project::LocalSrcProject& project,
                                                         std::optional<EnvProjectChecksum> checksum) {
    auto entry = read_env_entry_of_project(project, std::move(checksum));
    if (!entry) return std::unexpected(std::move(entry.error()));
    // Without identifiers nothing can be shared, so the entry is appended even if another has the
    // same version.
    if (!identifiers.empty()) {
        if (EnvProject* existing = entry_sharing_identifier(manifest, entry->version, identifiers)) {
            // Only identifiers are merged: the existing entry keeps its path, checksum and usages,
            // and the entry just read is discarded.
            add_missing_identifiers(*existing, identifiers);
            return {};
        }
    }
    entry->identifiers = platform::text::PackedTexts(identifiers);
    manifest.project.push_back(std::move(*entry));
    return {};
}

} // namespace bundra::env
