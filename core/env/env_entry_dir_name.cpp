#include "core/env/env_entry_dir_name.hpp"

#include "core/env/version_dir_slug.hpp"
#include "core/model/dir_name_generator.hpp"
#include "core/model/iri_normalize.hpp"
#include "platform/fs/path.hpp"

#include <unordered_set>

namespace bundra::env {

bool env_entry_in_lib_dir(const EnvProject& entry) {
    // Looked at in place, as every entry of every sync passes here: the first component is what
    // stands before the first `/` (none when the path starts at the root, `.` for a leading `.`).
    const std::string_view path = entry.path;
    return path.substr(0, path.find('/')) == "lib";
}

std::string env_project_dir_name(const std::vector<EnvProject>& entries, const platform::iri::Iri& iri,
                                 std::string_view version) {
    // The names in use are gathered once, so each candidate costs one lookup. A path without a
    // last name (one ending in `..`) names no directory of its own and takes no name.
    std::unordered_set<std::string_view> taken;
    for (const EnvProject& entry : entries)
        if (env_entry_in_lib_dir(entry))
            if (const auto name = platform::fs::file_name(entry.path)) taken.insert(*name);
    return env_project_dir_name([&](std::string_view name) { return taken.contains(name); }, iri, version);
}

std::string env_project_dir_name(const std::function<bool(std::string_view)>& name_taken,
                                 const platform::iri::Iri& iri, std::string_view version) {
    std::string base = model::normalize_iri(iri) + "_";
    model::DirNameGenerator generator{base, version_dir_slug(version), static_cast<std::uint32_t>(base.size()), 0};
    for (;;) {
        const std::string_view candidate = model::iri_dir_name_with_suffix(generator);
        if (!name_taken(candidate)) return "lib/" + std::string(candidate);
    }
}

} // namespace bundra::env
