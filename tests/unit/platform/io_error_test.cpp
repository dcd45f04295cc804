/*
 * Checks how errors turn into text: one made from an errno gives the system's wording and number,
 * one from a kind a fixed description, and one with a message that message alone.
 */
#include "platform/error/io_error.hpp"

#include <cerrno>
#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(IoError, TextForms) {
    EXPECT_EQ(IoError::from_errno(ENOENT).to_string(), "No such file or directory (os error 2)");
    EXPECT_EQ(IoError::from_errno(ENOENT).kind(), ErrorKind::NotFound);
    EXPECT_EQ(IoError::from_errno(EACCES).kind(), ErrorKind::PermissionDenied);
    EXPECT_EQ(IoError::from_kind(ErrorKind::InvalidData).to_string(), "invalid data");
    EXPECT_EQ(IoError::with_message(ErrorKind::InvalidInput, "bad").to_string(), "bad");
    EXPECT_EQ(error_kind_description(ErrorKind::NotFound), "entity not found");
    EXPECT_EQ(error_kind_description(ErrorKind::AlreadyExists), "entity already exists");
}

} // namespace
} // namespace platform
