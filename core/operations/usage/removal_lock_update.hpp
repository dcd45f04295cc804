#pragma once

#include "core/lock/lock.hpp"
#include "core/lock/lockfile_read_error.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bundra::operations {

// What became of the lockfile after a usage was removed from the project.
struct RemovalLockUpdate {
    // There is no lockfile: the caller locks the project afresh.
    struct NoLockfile {};
    // The lock names no project at the project's directory with its publisher and name; the
    // lockfile is left alone (a warning says so).
    struct WorkingProjectMissing {
        lock::Lock lock;
    };
    // Every locked project is still reached from an editable root; the lockfile is left alone.
    struct StillUsed {
        lock::Lock lock;
    };
    // The projects no longer reached were dropped, in their former order, and the lockfile
    // rewritten in the lock's order.
    struct Pruned {
        lock::Lock lock;
        std::vector<lock::Project> removed;
    };
    using Variant = std::variant<NoLockfile, WorkingProjectMissing, StillUsed, Pruned>;
};

struct RemovalLockErrorVariants {
    // The lockfile is there but gives no lock (it cannot be read, or holds no valid lock); shown
    // as the read error, which names the file and shows its causes.
    struct Read {
        lock::LockfileReadError error;
    };
    // Reading `.project.json` failed; shown as that error.
    struct Project {
        model::ProjectError error;
    };
    // The project has no `.project.json`.
    struct MissingProject {};
    // Shown as the writer's own error.
    struct Serialize {
        lock::LockWriteError error;
    };
    // Shown as the file-system error itself.
    struct Write {
        platform::fs::FsIoError error;
    };
    using Variant = std::variant<Read, Project, MissingProject, Serialize, Write>;
};

class RemovalLockError final : public model::VariantError<RemovalLockErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

// Brings the lockfile of `project_root` in line with a project that no longer uses
// `removed_iri`: the lock loses the projects that its editable roots reach no more (details at
// debug, target `bundra::commands::remove`). Locking afresh is the caller's part: without a
// lockfile nothing is read or written. The lockfile is replaced atomically, only when a project
// was dropped.
std::expected<RemovalLockUpdate::Variant, RemovalLockError> update_lockfile_after_removal(std::string_view project_root,
                                                                                          std::string_view removed_iri);

} // namespace bundra::operations
