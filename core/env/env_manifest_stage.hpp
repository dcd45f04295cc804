#pragma once

#include "core/env/env_entry_index.hpp"
#include "core/env/local_directory_env.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::env {

// Changes to an environment's manifest made in memory and written to `env.toml` when the caller
// commits, so that an operation over many projects writes the file a bounded number of times
// rather than once per project. The entries are indexed by identifier while the stage is open.
//
// What `env.toml` names on disk stays complete throughout: a directory it names is changed in
// place only after a write that leaves its entry out (`release`), and the directories of entries
// taken out are removed only after `commit` has written a manifest without them.
//
// Dropped entries keep their positions until `commit` or `settle`; taking entries out moves the
// last entry into each place (as the removal operations do) and needs no entry dropped.
class EnvManifestStage {
public:
    explicit EnvManifestStage(LocalDirectoryEnvironment& env);

    LocalDirectoryEnvironment& env() { return env_; }
    const LocalDirectoryEnvironment& env() const { return env_; }
    const std::vector<EnvProject>& entries() const { return env_.manifest.project; }
    const EnvEntryIndex& index() const { return index_; }

    // The first entry in the manifest of `version` that carries `identifier`.
    std::optional<std::size_t> find(std::string_view identifier, std::string_view version) const;
    // The same, the entry at `guess` looked at first: where it answers and no identifier is
    // carried twice, it is the one, and no lookup is made.
    std::optional<std::size_t> find(std::string_view identifier, std::string_view version, std::size_t guess) const;
    // Whether an entry not dropped has its directory under `lib` by this name.
    bool lib_name_taken(std::string_view name);

    // The entry, for changes that leave its identifiers and path alone.
    EnvProject& update(std::size_t position);
    std::size_t append(EnvProject entry);
    void add_identifiers(std::size_t position, const std::vector<std::string>& identifiers);

    // Leaves the entry out of the manifest; `restore` puts it back in its place.
    void drop(std::size_t position);
    void restore(std::size_t position);

    // Before the directories of these entries change in place: unless `env.toml` already leaves
    // them out, it is written without them. They stay out of every write until `keep` says the
    // record and the directory agree again, or until `commit`.
    std::expected<void, platform::fs::FsIoError> release(std::span<const std::size_t> positions);
    void keep(std::size_t position);

    // Takes the entries out of the manifest, logging each with `iri`; the directories of those
    // that are not editable are removed once `commit` has written the manifest without them.
    void take_out(std::span<const std::size_t> ascending_positions, std::string_view iri);

    // Changes whenever an entry may have changed, or moved to another position (an entry dropped
    // or restored keeps its place): the same number means the same entries in the same places.
    std::uint64_t generation() const { return generation_; }

    // Whether the manifest changed since it was opened or last committed.
    bool changed() const { return changed_; }
    // Whether the manifest is as the stage found it and `env.toml` was never written.
    bool left_alone() const { return !changed_ && !written_; }

    // Writes `env.toml` from the manifest (dropped entries gone), then removes the directories
    // of the entries taken out. A failed write removes nothing.
    std::expected<void, platform::fs::FsIoError> commit();
    // Removes the dropped entries from the manifest in memory, writing nothing.
    void settle();
    // Lets `edit` rework the list of entries in memory once none is dropped, then indexes what it
    // leaves; whether it changed anything. For an edit that keeps no position (nothing released
    // is left by then), made last before a commit.
    bool rebuild(const std::function<bool(std::vector<EnvProject>&)>& edit);

    // The environment's `lib`, made where missing and held open where it resolves inside the
    // project's write roots, both through the held environment directory (`hold_env_dir`):
    // checked once, then every copy the stage places goes through the one descriptor, whatever
    // the names above it become meanwhile. `env.toml` is written, and the directories of entries
    // taken out removed, through the held environment directory too.
    std::expected<const platform::fs::HeldDir*, platform::fs::FsIoError> held_lib();
    // Whether `held_lib` has held it already, so that its checks need not be made again.
    bool holds_lib() const { return held_lib_.has_value(); }

    // A copy put in place at `relative` (below the environment directory): its files go on the
    // disk before the next commit records it (`flush_installed_files`). `by_path`: its files were
    // copied there one by one (another device), not moved there whole.
    struct Placed {
        std::string relative;
        bool by_path = false;
    };
    void placed(Placed copy) { placed_.push_back(std::move(copy)); }
    // The copies put in place since the last call.
    std::vector<Placed> take_placed() { return std::exchange(placed_, {}); }

private:
    struct EntryState {
        bool dropped = false;
        bool released = false;
        bool named_on_disk = false;
    };

    std::expected<void, platform::fs::FsIoError> write(bool only_settled);
    void move_entry(std::size_t from, std::size_t to);

    LocalDirectoryEnvironment& env_;
    EnvEntryIndex index_;
    std::vector<EntryState> states_;
    std::vector<std::string> doomed_dirs_; // entry paths to remove after the next write
    std::vector<Placed> placed_;           // copies put in place since the last flush
    std::size_t dropped_count_ = 0;
    std::uint64_t generation_ = 0;
    bool changed_ = false;
    bool written_ = false;
    std::optional<platform::fs::HeldDir> held_lib_{};
};

} // namespace bundra::env
