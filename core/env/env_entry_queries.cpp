/*
 * Answers questions from a manifest's entries and turns one entry into the project it stands for.
 * Both listings of first identifiers share a single pass, which the packed form runs and the other
 * copies into strings. `env_entry_path` picks the directory an entry's path starts from, and only
 * editable entries go through the component walk.
 */
#include "core/env/env_entry_queries.hpp"

#include "platform/fs/path.hpp"
#include "platform/text/text_table.hpp"

#include <algorithm>

namespace bundra::env {

std::vector<std::string> env_installed_iris(const LocalDirectoryEnvironment& env) {
    const platform::text::PackedTexts packed = env_installed_iris_packed(env.manifest.project);
    std::vector<std::string> iris;
    iris.reserve(packed.size());
    for (std::size_t i = 0; i < packed.size(); ++i)
        iris.emplace_back(packed[i]);
    return iris;
}

platform::text::PackedTexts env_installed_iris_packed(const std::vector<EnvProject>& entries) {
    // Repeated identifiers are counted too, so the sum is an upper bound that serves both `iris`
    // and `seen`.
    std::size_t bytes = 0;
    for (const EnvProject& entry : entries)
        if (!entry.identifiers.empty()) bytes += entry.identifiers.front().size();
    platform::text::PackedTexts iris;
    iris.reserve(entries.size(), bytes);
    platform::text::TextTable<bool> seen(entries.size(), bytes);
    // `try_emplace` reports an insertion only for a new text: first identifiers a, b, a give a, b.
    for (const EnvProject& entry : entries)
        if (!entry.identifiers.empty() && seen.try_emplace(entry.identifiers.front()).second)
            iris.push_back(entry.identifiers.front());
    return iris;
}

std::vector<std::string> env_iri_versions(const std::vector<EnvProject>& entries, std::string_view iri) {
    std::vector<std::string> versions;
    for (const EnvProject& entry : entries)
        if (std::ranges::find(entry.identifiers, iri) != entry.identifiers.end()) versions.push_back(entry.version);
    return versions;
}

// Base `/w/p` with path `../q` first goes up to `/w`, then down to `/w/q`. Where there is no
// parent, `..` leaves `dir` as it is.
std::string apply_path_components(std::string_view base, std::string_view path) {
    using Kind = platform::fs::Component::Kind;
    std::string dir(base);
    for (const auto& component : platform::fs::components(path)) {
        switch (component.kind) {
        case Kind::RootDir: dir.assign(1, '/'); break;
        case Kind::CurDir: break;
        case Kind::ParentDir:
            if (const auto up = platform::fs::parent(dir)) dir = std::string(*up);
            break;
        case Kind::Normal: dir = platform::fs::join(dir, component.text); break;
        }
    }
    return dir;
}

// The result is a view, so the environment's root has to outlive it.
std::string_view editable_entry_base(const LocalDirectoryEnvironment& env) {
    return platform::fs::parent(env.root).value_or(env.root);
}

project::LocalSrcProject env_entry_path(const LocalDirectoryEnvironment& env, const EnvProject& entry) {
    if (entry.editable) {
        auto project = project::LocalSrcProject::at(apply_path_components(editable_entry_base(env), entry.path));
        project.nominal_path = entry.path;
        return project;
    }
    auto project = project::LocalSrcProject::at(platform::fs::join(env.root, entry.path));
    const auto env_name = platform::fs::file_name(env.root);
    // Root `/w/.bundra` and path `lib/x` give `.bundra/lib/x`; a root without a file name leaves
    // the entry's path alone.
    project.nominal_path = env_name ? std::string(*env_name) + "/" + entry.path : entry.path;
    // A `Kpar` checksum was taken over something else than the sources, so it is not passed on as
    // theirs.
    if (entry.checksum && entry.checksum->kind == EnvProjectChecksum::Kind::Src)
        project.known_checksum = entry.checksum->value;
    return project;
}

} // namespace bundra::env
