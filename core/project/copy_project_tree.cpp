#include "core/project/copy_project_tree.hpp"

#include "core/project/dir_copy_recursive.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace {

using platform::fs::FsIoError;

bool exists(const std::string& path) { return platform::fs::fs_metadata(path).has_value(); }

// Whatever a failed move left at a place that was free before it.
void remove_leftover(const std::string& path) {
    auto metadata = platform::fs::fs_metadata(path);
    if (!metadata) return;
    if (metadata->is_dir())
        (void)platform::fs::fs_remove_dir(path);
    else
        (void)platform::fs::fs_remove_file(path);
}

// The moves made so far, so that a failure undoes exactly those.
class MoveJournal {
public:
    std::expected<void, FsIoError> move(const std::string& from, const std::string& to) {
        const bool destination_was_free = !exists(to);
        auto moved = dir_copy_recursive(from, to);
        if (!moved) {
            if (source_left_after_copy(moved.error()))
                complete_copy_ = to; // the source is partly gone: this copy is the only whole one
            else if (destination_was_free)
                remove_leftover(to);
            return moved;
        }
        done_.push_back(TreeMove{from, to});
        return {};
    }

    // Where a move that copied completely but could not remove its source left the copy.
    const std::optional<std::string>& complete_copy() const { return complete_copy_; }

    std::expected<void, FsIoError> undo() {
        while (!done_.empty()) {
            const TreeMove last = done_.back();
            if (auto back = dir_copy_recursive(last.target, last.source); !back) return back;
            done_.pop_back();
        }
        return {};
    }

private:
    std::vector<TreeMove> done_;
    std::optional<std::string> complete_copy_;
};

std::string work_name(const platform::fs::TempDir& area, std::string_view role, std::size_t item) {
    return platform::fs::join(area.path(), fmt::format("{}_{}", role, item));
}

std::expected<void, FsIoError> move_all(const std::vector<TreeMove>& moves, const platform::fs::TempDir& area,
                                        MoveJournal& journal) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (auto moved = journal.move(moves[i].source, work_name(area, "src", i)); !moved) return moved;
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!exists(moves[i].target)) continue;
        if (auto moved = journal.move(moves[i].target, work_name(area, "trg", i)); !moved) return moved;
    }
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (auto moved = journal.move(work_name(area, "src", i), moves[i].target); !moved) return moved;
    }
    return {};
}

} // namespace

std::expected<void, CopyProjectTreeFailure> copy_project_tree(const std::vector<TreeMove>& moves) {
    // In the system's temporary directory even within a stage: what a failure keeps there for
    // the user must outlive the stage.
    auto area = platform::fs::TempDir::create(platform::fs::system_temp_dir());
    if (!area) return std::unexpected(CopyProjectTreeFailure{std::move(area.error())});
    MoveJournal journal;
    auto moved = move_all(moves, *area, journal);
    if (moved) return {};
    auto restored = journal.undo();
    CopyProjectTreeFailure failure{std::move(moved.error())};
    failure.complete_copy = journal.complete_copy();
    if (!restored) failure.restore_error = std::move(restored.error());
    // What could not be moved back, or a complete copy set aside, is in the work area: keep it
    // for the user.
    const bool copy_in_area = failure.complete_copy && platform::fs::starts_with(*failure.complete_copy, area->path());
    if (failure.restore_error || copy_in_area) failure.kept_work_area = area->release();
    return std::unexpected(std::move(failure));
}

} // namespace bundra::project
