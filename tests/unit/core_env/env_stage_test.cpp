#include "core/env/env_stage.hpp"

#include "env_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bundra::env {
namespace {

using testing::EnvDir;

std::vector<std::string> stages_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(kEnvStagePrefix))
            names.push_back(entry.path().filename().string());
    return names;
}

// A sync with nothing to install asks for no temporary directory: its stage is never made, so it
// neither creates nor removes a directory. An abandoned stage is still swept when the stage opens.
TEST(EnvStageTest, TheStageIsMadeOnlyWhenATemporaryDirectoryIsAskedFor) {
    const EnvDir dir;
    std::filesystem::create_directory(dir.path(".stage-Old001"));
    const LocalDirectoryEnvironment env = dir.open();
    {
        const auto stage = open_env_stage(env);
        ASSERT_NE(stage, nullptr);
        EXPECT_TRUE(stages_in(dir.root()).empty());

        auto first = platform::fs::TempDir::create();
        auto second = platform::fs::TempDir::create();
        ASSERT_TRUE(first.has_value() && second.has_value());
        const std::vector<std::string> made = stages_in(dir.root());
        ASSERT_EQ(made.size(), 1u);
        const std::string stage_dir = std::filesystem::canonical(dir.path(made.front())).string();
        EXPECT_EQ(std::filesystem::canonical(first->path()).parent_path().string(), stage_dir);
        EXPECT_EQ(std::filesystem::canonical(second->path()).parent_path().string(), stage_dir);
        first->release();
    }
    EXPECT_TRUE(stages_in(dir.root()).empty());
    const auto unused = open_env_stage(env);
    EXPECT_TRUE(stages_in(dir.root()).empty());
}

} // namespace
} // namespace bundra::env
