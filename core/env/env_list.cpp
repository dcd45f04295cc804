#include "core/env/env_list.hpp"

#include "core/env/env_entry_queries.hpp"

#include <fmt/format.h>

#include <unordered_map>
#include <vector>

namespace bundra::env {
namespace {

// The versions of every identifier, gathered in one pass over the entries (`env_iri_versions`
// for each IRI would scan the entries once per IRI).
std::unordered_map<std::string_view, std::vector<const EnvProject*>>
entries_by_identifier(const EnvManifest& manifest) {
    std::unordered_map<std::string_view, std::vector<const EnvProject*>> index;
    for (const EnvProject& entry : manifest.project)
        for (const std::string_view identifier : entry.identifiers) {
            auto& entries = index[identifier];
            if (entries.empty() || entries.back() != &entry) entries.push_back(&entry);
        }
    return index;
}

} // namespace

std::expected<void, platform::ErrorPtr> env_list(const LocalDirectoryEnvironment* env, std::ostream& out) {
    if (env == nullptr)
        return std::unexpected(platform::make_error<platform::MessageError>("unable to identify environment to list"));
    const auto index = entries_by_identifier(env->manifest);
    // The whole listing is built before anything is printed.
    std::string listing;
    for (const std::string& iri : env_installed_iris(*env))
        for (const EnvProject* entry : index.at(iri))
            listing += fmt::format("`{}` {}\n", iri, entry->version);
    if (!out.write(listing.data(), static_cast<std::streamsize>(listing.size())).flush())
        return std::unexpected(platform::make_error<platform::MessageError>("failed to write the environment listing"));
    return {};
}

} // namespace bundra::env
