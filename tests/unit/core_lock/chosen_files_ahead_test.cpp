#include "core/lock/chosen_files_ahead.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace bundra::lock {
namespace {

// A chosen project whose files were read during the solve (`read`), or not yet; writes down
// when its files are asked for.
struct ProjectWithFiles {
    std::string name;
    bool read = false;
    std::shared_ptr<std::vector<std::string>> prefetched;

    void prefetch_files() const { prefetched->push_back(name); }
    bool read_files_answered_ahead() const { return read; }
};

// Projects read during the solve take no place in the window: the window is filled with those
// still waiting for their files, and a place frees only as the lock reads past one of them.
TEST(ChosenFilesAhead, TheWindowHoldsOnlyProjectsStillWaiting) {
    const auto prefetched = std::make_shared<std::vector<std::string>>();
    const std::vector<bool> read_during_solve = {true, false, true, true, false, false, true, false};
    std::vector<ProjectWithFiles> projects;
    for (std::size_t i = 0; i < read_during_solve.size(); ++i)
        projects.push_back({"p" + std::to_string(i), read_during_solve[i], prefetched});
    std::vector<const ProjectWithFiles*> order;
    for (const auto& project : projects)
        order.push_back(&project);

    ChosenFilesAhead<ProjectWithFiles> ahead(order, 2);
    struct Step {
        std::size_t reading;
        std::vector<std::string> prefetched_so_far;
    };
    const std::vector<Step> steps = {
        {0, {"p1", "p4"}},
        {1, {"p1", "p4"}},       // p1 is being read: still in the window
        {2, {"p1", "p4", "p5"}}, // past p1
        {4, {"p1", "p4", "p5"}},
        {5, {"p1", "p4", "p5", "p7"}},
        {7, {"p1", "p4", "p5", "p7"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.reading);
        ahead.reading(step.reading);
        EXPECT_EQ(*prefetched, step.prefetched_so_far);
    }
}

} // namespace
} // namespace bundra::lock
