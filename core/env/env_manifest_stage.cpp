/*
 * Gathers edits to an environment's manifest in memory and writes them out together at commit. The
 * edits act on the environment's own entries; `states_` runs parallel to them and `index_` covers
 * those not dropped, so a change to one has to be carried to the others. Dropping only marks an
 * entry, and settling takes it out. A release may write the manifest early, without the dropped
 * and released entries. Commit settles, writes everything and then removes the directories that
 * `take_out` queued.
 */
#include "core/env/env_manifest_stage.hpp"

#include "core/env/env_entry_dir_removal.hpp"
#include "core/env/env_entry_for_project.hpp"
#include "core/env/env_lib_placement.hpp"
#include "core/env/env_removal.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/held_env_dir.hpp"
#include "platform/error/internal_error.hpp"

#include <ranges>
#include <utility>

namespace bundra::env {

// The loaded entries start as named on disk, so the first release of one causes a write.
EnvManifestStage::EnvManifestStage(LocalDirectoryEnvironment& env)
    : env_(env), index_(env.manifest.project, false),
      states_(env.manifest.project.size(), EntryState{false, false, true}) {}

// The directory is opened on the first successful call and reused after that; the pointer leads
// into the stage and must not outlive it.
std::expected<const platform::fs::HeldDir*, platform::fs::FsIoError> EnvManifestStage::held_lib() {
    if (!held_lib_) {
        auto dir = hold_env_dir(env_);
        if (!dir) return std::unexpected(std::move(dir.error()));
        auto held = hold_env_subdir(**dir, env_.root, "lib", true);
        if (!held) return std::unexpected(std::move(held.error()));
        held_lib_.emplace(std::move(*held));
    }
    return &*held_lib_;
}

std::optional<std::size_t> EnvManifestStage::find(std::string_view identifier, std::string_view version) const {
    return index_.first_of_version(entries(), identifier, version);
}

// While no identifier is shared, a guessed entry that carries this one is the entry the full
// lookup would find. With shared identifiers an earlier entry could match, so the guess is not
// used.
std::optional<std::size_t> EnvManifestStage::find(std::string_view identifier, std::string_view version,
                                                  std::size_t guess) const {
    // A dropped entry is out of the index: only an indexed one may be the answer.
    if (index_.identifiers_unshared() && guess < entries().size() && !states_[guess].dropped) {
        const EnvProject& entry = entries()[guess];
        if (entry.version == version)
            for (const auto& carried : entry.identifiers)
                if (carried == identifier) return guess;
    }
    return find(identifier, version);
}

// The first call pays for indexing the names. `settle` and `rebuild` replace the index with one
// without names, so the next call after them pays again.
bool EnvManifestStage::lib_name_taken(std::string_view name) {
    // Dropped entries are out of the index.
    index_.index_lib_names(entries(), [&](std::size_t position) { return !states_[position].dropped; });
    return index_.lib_name_taken(name);
}

// The index does not see changes made through this reference, so identifiers are added with
// `add_identifiers` instead. An `append` may reallocate the entries and leave the reference
// dangling.
EnvProject& EnvManifestStage::update(std::size_t position) {
    changed_ = true;
    ++generation_;
    return env_.manifest.project[position];
}

std::size_t EnvManifestStage::append(EnvProject entry) {
    changed_ = true;
    ++generation_;
    auto& entries = env_.manifest.project;
    entries.push_back(std::move(entry));
    states_.push_back({});
    index_.insert(entries.back(), entries.size() - 1);
    return entries.size() - 1;
}

void EnvManifestStage::add_identifiers(std::size_t position, const std::vector<std::string>& identifiers) {
    changed_ = true;
    ++generation_;
    EnvProject& entry = env_.manifest.project[position];
    // The entry leaves the index under its old identifiers and returns under the full list;
    // changing it first would make the erase work from identifiers that were not indexed.
    index_.erase(entry, position);
    add_missing_identifiers(entry, identifiers);
    index_.insert(entry, position);
}

// The entry stays in its place, so other positions remain valid and `restore` can bring it back
// until the stage settles.
void EnvManifestStage::drop(std::size_t position) {
    if (states_[position].dropped) return;
    changed_ = true;
    states_[position].dropped = true;
    ++dropped_count_;
    index_.erase(env_.manifest.project[position], position);
}

void EnvManifestStage::restore(std::size_t position) {
    if (!states_[position].dropped) return;
    states_[position].dropped = false;
    --dropped_count_;
    index_.insert(env_.manifest.project[position], position);
}

std::expected<void, platform::fs::FsIoError> EnvManifestStage::release(std::span<const std::size_t> positions) {
    bool named = false;
    for (const std::size_t position : positions) {
        EntryState& state = states_[position];
        // The old `released` value is read before it is set, as setting it first would hide that a
        // write is due. Entries already released, or not named on disk, ask for none.
        named = named || (state.named_on_disk && !state.released);
        state.released = true;
    }
    if (!named) return {};
    return write(false);
}

void EnvManifestStage::keep(std::size_t position) { states_[position].released = false; }

// The positions must be ascending and distinct. Each gap is filled with the last entry, so entry
// order is not kept: taking 1 and 3 out of entries 0 to 4 leaves 0, 4, 2.
void EnvManifestStage::take_out(std::span<const std::size_t> ascending_positions, std::string_view iri) {
    // `move_entry` indexes whatever it moves, which would bring a dropped entry back into the
    // index.
    if (dropped_count_ != 0) throw platform::InternalError("BUG: entries taken out of a manifest with dropped entries");
    auto& entries = env_.manifest.project;
    for (const std::size_t position : ascending_positions) {
        const EnvProject& entry = entries[position];
        if (entry.editable) continue; // the user's own project directory
        log_env_entry_removal(env_, entry, iri);
        doomed_dirs_.push_back(entry.path);
    }
    // Going from the highest position down, the last entry is never one still waiting to be taken
    // out.
    for (const std::size_t position : std::views::reverse(ascending_positions)) {
        changed_ = true;
        ++generation_;
        index_.erase(entries[position], position);
        if (position + 1 != entries.size()) move_entry(entries.size() - 1, position);
        entries.pop_back();
        states_.pop_back();
    }
}

void EnvManifestStage::move_entry(std::size_t from, std::size_t to) {
    auto& entries = env_.manifest.project;
    // The erase needs the entry's contents, so it comes before the move empties them.
    index_.erase(entries[from], from);
    entries[to] = std::move(entries[from]);
    states_[to] = states_[from];
    index_.insert(entries[to], to);
}

// Closes the gaps in place and keeps the order: with 1 of three entries dropped, entry 2 moves to
// position 1. Positions taken earlier may then be stale, hence the new index.
void EnvManifestStage::settle() {
    if (dropped_count_ == 0) return;
    ++generation_;
    auto& entries = env_.manifest.project;
    std::size_t kept = 0;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (states_[position].dropped) continue;
        if (kept != position) {
            entries[kept] = std::move(entries[position]);
            states_[kept] = states_[position];
        }
        ++kept;
    }
    entries.resize(kept);
    states_.resize(kept);
    dropped_count_ = 0;
    index_ = EnvEntryIndex(entries, false);
}

bool EnvManifestStage::rebuild(const std::function<bool(std::vector<EnvProject>&)>& edit) {
    // The edit must see only the entries that remain, as the states are reset afterwards and would
    // lose any drop marks.
    settle();
    auto& entries = env_.manifest.project;
    // An edit that answers false changed nothing.
    if (!edit(entries)) return false;
    changed_ = true;
    ++generation_;
    states_.assign(entries.size(), EntryState{});
    index_ = EnvEntryIndex(entries, false);
    return true;
}

std::expected<void, platform::fs::FsIoError> EnvManifestStage::commit() {
    settle();
    for (EntryState& state : states_)
        state.released = false;
    // A failed write returns before any directory is removed, and the queued paths stay for
    // another commit.
    if (auto written = write(true); !written) return written;
    changed_ = false;
    // Written, so held: the directories go through the same descriptor as the manifest.
    for (const std::string& path : std::exchange(doomed_dirs_, {}))
        remove_env_entry_dir(*env_.held, path);
    return {};
}

// The whole manifest, or (`only_settled` false) without the dropped and released entries.
std::expected<void, platform::fs::FsIoError> EnvManifestStage::write(bool only_settled) {
    const auto omitted = [&](std::size_t position) {
        return !only_settled && (states_[position].dropped || states_[position].released);
    };
    const auto& entries = env_.manifest.project;
    auto dir = hold_env_dir(env_);
    if (!dir) return std::unexpected(std::move(dir.error()));
    std::expected<void, platform::fs::FsIoError> written;
    if (only_settled) {
        written = write_env_toml_in(**dir, env_.root, env_.manifest);
    } else {
        // The partial manifest is built from copies, so the entries left out of the file stay in
        // memory.
        EnvManifest partial{env_.manifest.version, {}};
        for (std::size_t position = 0; position < entries.size(); ++position)
            if (!omitted(position)) partial.project.push_back(entries[position]);
        written = write_env_toml_in(**dir, env_.root, partial);
    }
    if (!written) return written;
    written_ = true;
    // A partial write leaves the file behind the manifest until the next commit.
    changed_ = changed_ || !only_settled;
    // Updated only after a successful write, so after a failure the flags still describe the last
    // file written.
    for (std::size_t position = 0; position < entries.size(); ++position)
        states_[position].named_on_disk = !omitted(position);
    return {};
}

} // namespace bundra::env
