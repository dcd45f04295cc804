#include "core/operations/sync/sync_outcome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace bundra::operations {
namespace {

// The list's texts lie end to end: lists whose texts join to the same bytes but split them
// elsewhere, or hold them in another order, are different lists, and each project reads back as
// it was put in.
TEST(SyncedProjects, ProjectsReadBackAsPutInAndCompareOneByOne) {
    const SyncedProjects list{{"urn:a", "1.0"}, {"urn:b", "2"}, {"", ""}};
    SyncedProjects pushed;
    pushed.reserve(1, 4);
    pushed.push_back("urn:a", "1.0");
    pushed.push_back("urn:b", "2");
    pushed.push_back("", "");
    EXPECT_EQ(list, pushed);
    EXPECT_EQ(list.size(), 3u);

    std::vector<SyncedProject> owned;
    for (const SyncedProjectView project : list)
        owned.push_back(project.to_owned());
    EXPECT_EQ(owned, (std::vector<SyncedProject>{{"urn:a", "1.0"}, {"urn:b", "2"}, {"", ""}}));
    EXPECT_EQ(std::ranges::count(list, SyncedProject{"urn:b", "2"}), 1);

    EXPECT_NE(list, (SyncedProjects{{"urn:a", "1.0"}, {"urn:b", "2"}}));
    EXPECT_NE(list, (SyncedProjects{{"urn:a1", ".0"}, {"urn:b", "2"}, {"", ""}}));
    EXPECT_NE(list, (SyncedProjects{{"urn:b", "2"}, {"urn:a", "1.0"}, {"", ""}}));
    EXPECT_TRUE(SyncedProjects{}.empty());
}

} // namespace
} // namespace bundra::operations
