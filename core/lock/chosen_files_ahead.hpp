#pragma once

#include "core/project/prefetch_files.hpp"

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace bundra::lock {

// Asks ahead for the files of the chosen projects in the order the lock reads them, so that a
// window of those still waiting for theirs is asked for at once. A project whose files were read
// while the solve went on takes no place in the window: the few left over after the solve (versions
// the solver settled on late) are asked for together rather than a few among many read already.
template <class Project>
class ChosenFilesAhead {
public:
    // `projects` in reading order; they outlive this.
    ChosenFilesAhead(std::vector<const Project*> projects, std::size_t window)
        : projects_(std::move(projects)), window_(window) {}

    // The lock reads the project at `position` next: those before it leave the window, and the
    // window is filled from where it stopped.
    void reading(std::size_t position) {
        while (!awaited_.empty() && awaited_.front() < position)
            awaited_.pop_front();
        for (; next_ < projects_.size() && awaited_.size() < window_; ++next_) {
            const Project& project = *projects_[next_];
            if (project::read_files_answered_ahead(project)) continue;
            project::prefetch_files(project);
            awaited_.push_back(next_);
        }
    }

private:
    std::vector<const Project*> projects_;
    std::size_t window_;
    std::size_t next_ = 0;
    std::deque<std::size_t> awaited_; // positions in the window, in order
};

} // namespace bundra::lock
