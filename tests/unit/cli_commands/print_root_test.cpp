/*
 * Checks that the command finds the project root from a directory inside it and prints its
 * canonical path, or fails without output when there is no project.
 */
#include "cli/commands/print_root_command.hpp"

#include "tests/unit/core_config/file_tree.hpp"

#include "platform/fs/fs_ops.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace bundra::cli {
namespace {

using config::testing::FileTree;

TEST(PrintRoot, PrintsTheCanonicalProjectRoot) {
    FileTree tree;
    tree.write("real/.project.json", "{}");
    tree.mkdir("real/src");
    tree.symlink(tree.path("real"), "link");
    std::ostringstream out;
    // Starts below the root and through a symbolic link, so both the upward search and the link
    // resolution are needed to print `real`.
    ASSERT_TRUE(cli_print_root_command(tree.path("link/src"), out));
    EXPECT_EQ(out.str(), *platform::fs::fs_canonicalize(tree.path("real")) + "\n");
}

TEST(PrintRoot, FailsOutsideAProject) {
    FileTree tree;
    std::ostringstream out;
    const auto printed = cli_print_root_command(tree.mkdir("nothing"), out);
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error()->message(), "not inside a project");
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace bundra::cli
