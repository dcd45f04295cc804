#include "platform/text/short_copy.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::text {
namespace {

// Every length across the ways it copies: the bytes arrive in order, and nothing beside the
// destination's `size` bytes is written.
TEST(ShortCopy, CopiesEveryLengthExactlyIntoItsPlace) {
    std::string source;
    for (std::size_t i = 0; i < 80; ++i)
        source += static_cast<char>('!' + i);
    for (std::size_t size = 0; size <= 70; ++size) {
        std::string target(size + 16, '.');
        copy_short_text(target.data() + 8, source.data() + 3, size);
        EXPECT_EQ(target, std::string(8, '.') + source.substr(3, size) + std::string(8, '.')) << size;
    }
}

} // namespace
} // namespace platform::text
