/*
 * Drops projects from an environment: their directories go first, then their manifest entries,
 * then `env.toml` is rewritten. Both removals find their matches in `env.manifest.project`, refuse
 * workspace entries and hold the environment directory, so a failure in these steps comes before
 * anything is deleted. The manifest in memory changes ahead of the write: after a failed write it
 * already lacks entries that the file may still list.
 */
#include "core/env/env_removal.hpp"

#include "core/env/env_entry_dir_removal.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/env/log_targets.hpp"
#include "platform/log/logger.hpp"

#include <algorithm>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

namespace bundra::env {
namespace {

bool carries(const EnvProject& entry, std::string_view iri) {
    return std::ranges::find(entry.identifiers, iri) != entry.identifiers.end();
}

std::unexpected<LocalEnvError> not_found(std::string_view iri) {
    return std::unexpected(LocalEnvError(LocalEnvError::ProjectNotFound{std::string(iri)}));
}

// The directories go through the environment directory held once, like the manifest after them.
void remove_files_of(const platform::fs::HeldDir& dir, const LocalDirectoryEnvironment& env, const EnvProject& entry,
                     std::string_view iri) {
    if (entry.editable) return; // the user's own project directory
    log_env_entry_removal(env, entry, iri);
    remove_env_entry_dir(dir, entry.path);
}

// The pointer belongs to `env.held` and is good only while that keeps the directory; callers do
// not free it.
std::expected<const platform::fs::HeldDir*, LocalEnvError> hold_dir(LocalDirectoryEnvironment& env) {
    auto held = hold_env_dir(env);
    if (!held) return std::unexpected(LocalEnvError(LocalEnvError::Io{std::move(held.error())}));
    return *held;
}

// Takes entries out by moving the last entry into each place, the highest position first, so
// that each position still names the entry it was found for.
void take_out(std::vector<EnvProject>& entries, const std::vector<std::size_t>& ascending_positions) {
    // Positions must be sorted and free of duplicates. With entries A, B, C, D and positions 1 and
    // 3, D is popped first, then C moves into place 1, leaving A, C. Going upwards, D would land
    // in place 1 and position 3 would lie past the end.
    for (const std::size_t position : std::views::reverse(ascending_positions)) {
        if (position + 1 != entries.size()) entries[position] = std::move(entries.back());
        entries.pop_back();
    }
}

std::expected<void, LocalEnvError> write_manifest(const LocalDirectoryEnvironment& env) {
    if (auto written = write_env_toml_file(env); !written)
        return std::unexpected(LocalEnvError(LocalEnvError::Io{std::move(written.error())}));
    return {};
}

} // namespace

void log_env_entry_removal(const LocalDirectoryEnvironment& env, const EnvProject& entry, std::string_view iri) {
    platform::log::debug(log_targets::local_directory, "removing project `{}` ({}) from env at `{}`", iri,
                         entry.version, env.root);
}

std::expected<void, LocalEnvError> remove_project_from_env(LocalDirectoryEnvironment& env, std::string_view iri,
                                                           std::string_view version) {
    auto& entries = env.manifest.project;
    const auto found =
        std::ranges::find_if(entries, [&](const EnvProject& e) { return e.version == version && carries(e, iri); });
    // Only the first match is weighed: if it is a workspace entry the removal fails, even where a
    // later entry matches too.
    if (found == entries.end() || found->workspace) return not_found(iri);
    auto dir = hold_dir(env);
    if (!dir) return std::unexpected(std::move(dir.error()));
    // `found` has to be used before `take_out`, which overwrites or pops the entry it points to.
    remove_files_of(**dir, env, *found, iri);
    take_out(entries, {static_cast<std::size_t>(found - entries.begin())});
    return write_manifest(env);
}

std::expected<void, LocalEnvError> remove_iri_from_env(LocalDirectoryEnvironment& env, std::string_view iri) {
    auto& entries = env.manifest.project;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!carries(entries[i], iri)) continue;
        // Checked for every match before anything is deleted, so a refusal changes nothing.
        if (entries[i].workspace) return not_found(iri);
        // Indexes are added in rising order and once per entry, even if an entry lists `iri`
        // twice, as `take_out` needs.
        positions.push_back(i);
    }
    if (positions.empty()) return not_found(iri);
    auto dir = hold_dir(env);
    if (!dir) return std::unexpected(std::move(dir.error()));
    for (const std::size_t position : positions)
        remove_files_of(**dir, env, entries[position], iri);
    take_out(entries, positions);
    return write_manifest(env);
}

} // namespace bundra::env
