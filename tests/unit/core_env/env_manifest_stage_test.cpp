#include "core/env/env_manifest_stage.hpp"

#include "tests/unit/core_env/env_fixture.hpp"

#include "core/env/env_toml_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace bundra::env {
namespace {

using testing::env_entry;
using testing::EnvDir;
using testing::exists;

std::vector<std::string> names_on_disk(const EnvDir& dir) {
    std::vector<std::string> names;
    const auto manifest = parse_env_toml(dir.manifest_text()).value();
    for (const EnvProject& entry : manifest.project)
        names.push_back(entry.name + "@" + entry.version);
    return names;
}

std::vector<std::string> names_of(const std::vector<EnvProject>& entries) {
    std::vector<std::string> names;
    for (const EnvProject& entry : entries)
        names.push_back(entry.name + "@" + entry.version);
    return names;
}

const std::vector<EnvProject> three = {env_entry("A", "1", "lib/a_1", {"urn:a", "urn:shared"}),
                                       env_entry("B", "1", "lib/b_1", {"urn:b"}),
                                       env_entry("A", "2", "lib/a_2", {"urn:a"})};

// Entries are found by identifier and version; a dropped entry is found no more until it is
// restored, and settling removes the dropped ones in order; identifiers added later are found.
TEST(EnvManifestStage, FindsThroughTheIndexAsEntriesComeAndGo) {
    EnvDir dir(three);
    LocalDirectoryEnvironment env = dir.open();
    EnvManifestStage stage(env);
    EXPECT_EQ(stage.find("urn:a", "2"), 2u);
    EXPECT_EQ(stage.find("urn:shared", "1"), 0u);
    EXPECT_EQ(stage.find("urn:b", "2"), std::nullopt);

    stage.drop(0);
    EXPECT_EQ(stage.find("urn:shared", "1"), std::nullopt);
    stage.restore(0);
    EXPECT_EQ(stage.find("urn:shared", "1"), 0u);

    const std::size_t added = stage.append(env_entry("C", "1", "lib/c_1", {"urn:c"}));
    EXPECT_TRUE(stage.lib_name_taken("c_1"));
    stage.add_identifiers(added, {"urn:c", "urn:also-c"});
    EXPECT_EQ(stage.find("urn:also-c", "1"), added);
    EXPECT_EQ(stage.entries()[added].identifiers, (std::vector<std::string>{"urn:c", "urn:also-c"}));

    stage.drop(1);
    EXPECT_FALSE(stage.lib_name_taken("b_1"));
    stage.settle();
    EXPECT_EQ(names_of(env.manifest.project), (std::vector<std::string>{"A@1", "A@2", "C@1"}));
    EXPECT_EQ(stage.find("urn:also-c", "1"), 2u);
    EXPECT_EQ(names_on_disk(dir), names_of(three)); // nothing written
}

// A guessed position answers only as the lookup would: every guess gives the lookup's answer,
// whether identifiers are shared between entries or not, and a dropped entry is never the answer.
TEST(EnvManifestStage, AGuessedPositionFindsWhatTheLookupFinds) {
    const std::vector<EnvProject> unshared = {env_entry("A", "1", "lib/a_1", {"urn:a"}),
                                              env_entry("B", "1", "lib/b_1", {"urn:b", "urn:b2"}),
                                              env_entry("C", "2", "lib/c_2", {"urn:c"})};
    for (const auto* entries : {&three, &unshared}) {
        EnvDir dir(*entries);
        LocalDirectoryEnvironment env = dir.open();
        EnvManifestStage stage(env);
        const auto agree = [&](const char* step) {
            for (const char* id : {"urn:a", "urn:b", "urn:b2", "urn:c", "urn:shared", "urn:none"})
                for (const char* version : {"1", "2"})
                    for (std::size_t guess = 0; guess < 5; ++guess)
                        ASSERT_EQ(stage.find(id, version, guess), stage.find(id, version))
                            << step << " " << id << "@" << version << " at " << guess;
        };
        agree("as opened");
        stage.drop(0);
        agree("first dropped");
        stage.restore(0);
        stage.append(env_entry("A", "1", "lib/a_1_again", {"urn:a"}));
        agree("an identifier shared");
    }
}

// The names under `lib` are indexed at the first question: an entry dropped before it is not
// counted, and from then on drops, restores, appends and settling keep the names in step.
TEST(EnvManifestStage, LibNamesIndexedWhenFirstAskedLeaveDroppedEntriesOut) {
    EnvDir dir(three);
    LocalDirectoryEnvironment env = dir.open();
    EnvManifestStage stage(env);
    stage.drop(0);
    EXPECT_FALSE(stage.lib_name_taken("a_1"));
    EXPECT_TRUE(stage.lib_name_taken("b_1"));
    EXPECT_TRUE(stage.lib_name_taken("a_2"));
    stage.restore(0);
    EXPECT_TRUE(stage.lib_name_taken("a_1"));
    stage.drop(2);
    EXPECT_FALSE(stage.lib_name_taken("a_2"));
    stage.settle();
    EXPECT_FALSE(stage.lib_name_taken("a_2"));
    EXPECT_TRUE(stage.lib_name_taken("a_1"));
    stage.append(env_entry("A", "2", "lib/a_2", {"urn:a"}));
    EXPECT_TRUE(stage.lib_name_taken("a_2"));
}

// Released entries are left out of `env.toml` on disk, with one write for several, until kept
// or committed; an entry `env.toml` does not name yet needs no write.
TEST(EnvManifestStage, ReleasedEntriesStayOutOfTheFileUntilKeptOrCommitted) {
    EnvDir dir(three);
    LocalDirectoryEnvironment env = dir.open();
    EnvManifestStage stage(env);
    const std::string before = dir.manifest_text();

    const std::size_t added = stage.append(env_entry("C", "1", "lib/c_1", {"urn:c"}));
    ASSERT_TRUE(stage.release(std::vector<std::size_t>{added}));
    EXPECT_EQ(dir.manifest_text(), before);

    ASSERT_TRUE(stage.release(std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(names_on_disk(dir), (std::vector<std::string>{"B@1"}));
    stage.keep(0);
    ASSERT_TRUE(stage.release(std::vector<std::size_t>{1}));
    EXPECT_EQ(names_on_disk(dir), (std::vector<std::string>{"A@1"}));

    ASSERT_TRUE(stage.commit());
    EXPECT_EQ(names_on_disk(dir), (std::vector<std::string>{"A@1", "B@1", "A@2", "C@1"}));
    EXPECT_EQ(dir.manifest_text(), write_env_toml(env.manifest));
    EXPECT_FALSE(stage.changed());
}

// Entries taken out leave the manifest as the removal operations leave it (the last entry takes
// each place); their directories go only after `env.toml` has been written without them, so a
// failed write leaves every directory in place.
TEST(EnvManifestStage, TakenOutDirectoriesGoOnlyAfterTheWrite) {
    EnvDir dir(three);
    LocalDirectoryEnvironment env = dir.open();
    EnvManifestStage stage(env);
    testing::LogCapture log;
    stage.take_out(std::vector<std::size_t>{0}, "urn:a");
    EXPECT_EQ(names_of(env.manifest.project), (std::vector<std::string>{"A@2", "B@1"}));
    EXPECT_EQ(stage.find("urn:a", "2"), 0u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"DEBUG bundra_core::env::local_directory: removing project "
                                                     "`urn:a` (1) from env at `" +
                                                     dir.root() + "`"}));
    EXPECT_TRUE(exists(dir.path("lib/a_1")));

    // A directory in the place of env.toml cannot be replaced by a file.
    const std::string manifest = dir.manifest_text();
    std::filesystem::remove(dir.path("env.toml"));
    std::filesystem::create_directories(dir.path("env.toml/inner"));
    EXPECT_FALSE(stage.commit());
    EXPECT_TRUE(exists(dir.path("lib/a_1")));

    std::filesystem::remove_all(dir.path("env.toml"));
    testing::write_file(dir.root(), "env.toml", manifest);
    ASSERT_TRUE(stage.commit());
    EXPECT_EQ(names_on_disk(dir), (std::vector<std::string>{"A@2", "B@1"}));
    EXPECT_FALSE(exists(dir.path("lib/a_1")));
    EXPECT_TRUE(exists(dir.path("lib/a_2")));
}

} // namespace
} // namespace bundra::env
