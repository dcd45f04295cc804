#pragma once

#include "core/env/entry_check_mark.hpp"
#include "core/env/env_manifest.hpp"
#include "core/env/env_manifest_stage.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"
#include "platform/text/text_table.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::env {

// Why the directory `relative` beneath the open directory `dir` is no installed copy, judged
// cheaply: it must be a directory (no link followed on the way) holding `.project.json` and
// `.meta.json`, each a regular file neither empty nor past the records' size limit, whose first
// bytes read and open a JSON object. Nothing when it passes. Sources are never looked at, so an
// emptied or changed source file passes. `relative` is `/`-separated and plain (no `.`, `..` or
// empty component).
std::optional<std::string> installed_copy_damage(int dir, std::string_view relative);

// Asks the check above of recorded entries in an environment: one directly in `lib` through the
// stage's held `lib`, any other beneath the environment directory, opened at its first such entry.
// An entry in `lib` whose directory and records bear exactly the status the environment's mark of
// its last whole check recorded (`entry_check_mark`), in the environment and `lib` the mark names,
// is taken as sound with a status query of each and nothing opened: that check found it sound, and
// any later change alters its inode, times or size. While `lib`'s own status is the one marked, no
// name in it has changed since, and each directory is not asked of. Only the file system's evidence is weighed,
// never the process's clock: a marked status dated in the tick the check began, or in whole
// seconds, could be shared by a later change, and is read. Where the mark is missing, damaged or
// names another environment, every entry is read.
class InstalledEntryCheck {
public:
    explicit InstalledEntryCheck(EnvManifestStage& stage) : stage_(stage) {}

    // Why the non-editable `entry`'s directory does not bear out its record, if it does not. Fails
    // only where the directory the entries lie in cannot be held (`lib` leading outside the
    // project, for one).
    std::expected<std::optional<std::string>, platform::fs::FsIoError> damage(const EnvProject& entry);

    // Once the sync has written `env.toml`: checks each entry in `lib` it records that has not been
    // found sound yet (those installed meanwhile, those the sync did not need). When all are sound
    // and any was read whole, marks the environment with each one's status as found; a damaged one
    // leaves the mark as it was, for the sync that needs the entry to find again. Whatever fails
    // here leaves the mark as it was: it only spares later checks reading.
    void mark_whole_check();

private:
    std::expected<void, platform::fs::FsIoError> hold_lib();
    // Where a copy about to be read whole may be marked: the mark's file begun, once.
    bool begin_mark();
    std::int64_t marked_begun() const; // when the found mark's check began, at the latest
    std::optional<InodeStatus> lib_now() const;
    std::expected<std::optional<std::string>, platform::fs::FsIoError> damage_outside_lib(const EnvProject& entry);

    EnvManifestStage& stage_;
    int lib_ = -1; // the stage's held `lib`, once asked for
    // How each copy in `lib` found sound so far was found: its status is then the found mark's, the
    // one `read_` keeps, or one no mark can hold.
    enum class Found : std::uint8_t { Unmarkable, AsMarked, Read };
    std::optional<Found> found_as(std::string_view name) const;
    void record(std::string_view name, std::size_t marked_position, Found found);
    // Those found as the mark holds them, by their position in it (the last finding of each name:
    // a later one found otherwise clears it); the others by name.
    std::vector<bool> as_marked_{};
    std::size_t next_marked_ = 0; // where in the mark the next entry's copy likely is: after the last one's
    // The entries found sound, by position among the stage's entries of `sound_generation_`: the
    // whole check asks no name of them while the stage's entries stay as they were.
    void found_sound(const EnvProject& entry);
    std::vector<bool> sound_positions_{};
    std::uint64_t sound_generation_ = 0;
    platform::text::TextTable<Found> sound_{};
    platform::text::TextTable<CopyStatus> read_{}; // the status of each copy read whole, as read
    std::optional<EntryCheckMark> next_{}; // the mark this check makes (its copies come last); none where none can be
    std::optional<ReadEntryCheckMark> found_{}; // the mark of the last whole check, of this environment
    std::optional<platform::fs::AtomicFileWriter> writer_{}; // the next mark's file, once begun
    bool mark_refused_ = false; // the next mark's file could not be made: none is tried again
    // `lib`'s status when it was held and when the next mark was begun.
    std::optional<InodeStatus> lib_held_{};
    std::optional<InodeStatus> lib_at_begin_{};
    bool lib_unchanged_ = false; // `lib`'s status is the one the mark found: its names lead where they did
    bool read_whole_ = false; // some copy that can be marked was read, not taken as sound by its status
    std::shared_ptr<const platform::fs::HeldDir> root_{}; // the environment directory, once asked for
};

} // namespace bundra::env
