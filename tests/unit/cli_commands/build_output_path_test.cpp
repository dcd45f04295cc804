/*
 * Checks how the default path of a built archive is derived from a project's name and version and
 * from the surrounding workspace. Each test starts with an empty temporary folder, writes the
 * project information file where needed and asks for the path. The result is a computed name, so
 * no build takes place.
 */
#include "cli/commands/build_output_path.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace bundra::cli {
namespace {

class DefaultBuildOutputPath : public ::testing::Test {
protected:
    void write_project(std::string_view name, std::string_view version) {
        // Doubled braces in the format string come out as single ones. The name goes in unescaped,
        // so it must not contain quotes or backslashes.
        const auto written = platform::fs::fs_write(
            root + "/.project.json", fmt::format(R"({{"name": "{}", "version": "{}", "usage": []}})", name, version));
        ASSERT_TRUE(written) << written.error().message();
    }

    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    // Initialised from `dir`, which therefore has to be declared first.
    std::string root = dir.path();
};

TEST_F(DefaultBuildOutputPath, OutsideAndInsideAWorkspace) {
    write_project("my model", "1.2.0");
    EXPECT_EQ(default_build_output_path(root, std::nullopt, root), root + "/output/my_model-1.2.0.kpar");
    // Every project of a workspace shares the workspace's output directory.
    EXPECT_EQ(default_build_output_path(root, "/srv/ws", root), "/srv/ws/output/my_model-1.2.0.kpar");
    // Nothing is created.
    EXPECT_FALSE(platform::fs::fs_is_dir(root + "/output").value());
}

TEST_F(DefaultBuildOutputPath, NameCharactersAndVersion) {
    // Letters outside ASCII are kept, while a space, slash or dot in the name becomes an
    // underscore: "a/b.c d" gives "a_b_c_d". The version keeps its dots and its plus sign.
    const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
        {"Grüße Ωmega", "1.0.0", "Grüße_Ωmega-1.0.0.kpar"},
        {"a/b.c d", "0.1.0", "a_b_c_d-0.1.0.kpar"},
        {"lib2", "1.0.0+build.5", "lib2-1.0.0+build.5.kpar"},
    };
    for (const auto& [name, version, file] : cases) {
        write_project(name, version);
        EXPECT_EQ(default_build_output_path(root, std::nullopt, root), root + "/output/" + std::string(file)) << name;
    }
}

// The folder is still empty here, since the fixture does not write a project file by itself.
TEST_F(DefaultBuildOutputPath, ProjectWithoutInformationFails) {
    const auto path = default_build_output_path(root, std::nullopt, root);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message(), "missing project info file `.project.json`");
}

} // namespace
} // namespace bundra::cli
