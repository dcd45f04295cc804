#include "platform/fs/open_files_room.hpp"

#include "platform/fs/file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <vector>

namespace platform::fs {
namespace {

// Full where the room holds what the whole work needs; else narrowed in proportion, never to
// nothing.
TEST(OpenFilesRoom, WidthNarrowsInProportionToTheRoomShort) {
    struct Case {
        std::size_t full, room, need, width;
    };
    const std::vector<Case> cases = {
        {8, 2000, 1024, 8}, {8, 1024, 1024, 8}, {64, 512, 1024, 32}, {32, 40, 1024, 1},
        {256, 40, 1024, 10}, {8, 0, 1024, 1},   {8, 5, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.full << " in " << c.room << " of " << c.need);
        EXPECT_EQ(width_within_room(c.full, c.room, c.need), c.width);
    }
}

// The room is the soft limit less what is open: each descriptor opened takes one from it.
TEST(OpenFilesRoom, RoomShrinksAsDescriptorsOpen) {
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY) GTEST_SKIP() << "no limit of open files";
    const std::size_t before = open_files_room();
    EXPECT_LT(before, static_cast<std::size_t>(limit.rlim_cur));
    std::vector<File> opened;
    for (int i = 0; i < 3; ++i)
        opened.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(open_files_room(), before - 3);
}

} // namespace
} // namespace platform::fs
