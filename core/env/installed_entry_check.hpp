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

namespace bundra::env {

// The type of each name in `lib` (`DT_DIR`, …), as one listing found it.
using LibEntryTypes = platform::text::TextTable<unsigned char>;

// Why the directory `relative` beneath the open directory `dir` is no installed copy, judged
// cheaply: it must be a directory (no link followed on the way) holding `.project.json` and
// `.meta.json`, each a regular file neither empty nor past the records' size limit, whose first
// bytes read and open a JSON object. Nothing when it passes. Sources are never looked at, so an
// emptied or changed source file passes. `relative` is `/`-separated and plain (no `.`, `..` or
// empty component).
std::optional<std::string> installed_copy_damage(int dir, std::string_view relative);

// Asks the check above of recorded entries in an environment: one directly in `lib` through the
// stage's held `lib`, any other beneath the environment directory, opened at its first such entry.
// An entry in `lib` whose directory and records have not changed since the environment's mark of
// its last whole check (`entry_check_mark`) is taken as sound without a record opened: that check
// found it sound, and any later change bears a later time. While `lib` itself has not changed
// since either, one listing of it stands for each directory's own status. Where the mark is
// missing, damaged or not to be trusted, every entry is read. The clocks are read when the check
// is made, before any entry is looked at: they are what the next mark records.
class InstalledEntryCheck {
public:
    explicit InstalledEntryCheck(EnvManifestStage& stage) : stage_(stage), started_(read_clock()) {}

    // Why the non-editable `entry`'s directory does not bear out its record, if it does not. Fails
    // only where the directory the entries lie in cannot be held (`lib` leading outside the
    // project, for one).
    std::expected<std::optional<std::string>, platform::fs::FsIoError> damage(const EnvProject& entry);

    // Once the sync has written `env.toml`: checks each entry in `lib` it records that has not been
    // found sound yet (those installed meanwhile, those the sync did not need). When all are sound
    // and any was read whole, marks the environment as checked from when this check was made; a
    // damaged one leaves the mark as it was, for the sync that needs the entry to find again.
    // Whatever fails here leaves the mark as it was: it only spares later checks reading.
    void mark_whole_check();

private:
    std::expected<void, platform::fs::FsIoError> hold_lib();
    std::expected<std::optional<std::string>, platform::fs::FsIoError> damage_outside_lib(const EnvProject& entry);

    EnvManifestStage& stage_;
    ClockReading started_; // the clocks when the check was made
    int lib_ = -1; // the stage's held `lib`, once asked for
    std::optional<std::int64_t> marked_at_{}; // the mark in force; none: every copy is read
    std::optional<LibEntryTypes> lib_types_{}; // `lib`'s entries from one listing, while it is unchanged since
    platform::text::TextTable<bool> sound_{}; // the names in `lib` found sound so far
    bool read_whole_ = false; // some copy in `lib` was read, not taken as sound by its times
    std::string path_{}; // a record's path below `lib`, kept for its buffer
    std::shared_ptr<const platform::fs::HeldDir> root_{}; // the environment directory, once asked for
};

} // namespace bundra::env
