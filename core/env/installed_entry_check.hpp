#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/env_manifest_stage.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"
#include "platform/text/text_table.hpp"

#include <ctime>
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
// An entry in `lib` whose directory and records have not changed since `env.toml` was written (by
// their times, and the records still plausible by type and size) is taken as sound without a
// record opened: the install wrote them whole before `env.toml` recorded them. While `lib` itself
// has not changed since either, one listing of it stands for each directory's own status. Made
// before the stage writes `env.toml`, so that those times are the previous writer's.
class InstalledEntryCheck {
public:
    explicit InstalledEntryCheck(EnvManifestStage& stage) : stage_(stage), manifest_as_found_(stage.left_alone()) {}

    // Why the non-editable `entry`'s directory does not bear out its record, if it does not. Fails
    // only where the directory the entries lie in cannot be held (`lib` leading outside the
    // project, for one).
    std::expected<std::optional<std::string>, platform::fs::FsIoError> damage(const EnvProject& entry);

private:
    std::expected<std::optional<std::string>, platform::fs::FsIoError> damage_outside_lib(const EnvProject& entry);

    EnvManifestStage& stage_;
    bool manifest_as_found_; // `env.toml` not written by this stage when the check was made
    int lib_ = -1; // the stage's held `lib`, once asked for
    std::optional<timespec> recorded_at_{}; // when `env.toml` was written; none: every copy is looked at closely
    std::optional<LibEntryTypes> lib_types_{}; // `lib`'s entries from one listing, while it is unchanged since
    std::string path_{}; // a record's path below `lib`, kept for its buffer
    std::shared_ptr<const platform::fs::HeldDir> root_{}; // the environment directory, once asked for
};

} // namespace bundra::env
