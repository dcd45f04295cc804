#include "core/env/env_toml_reader.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/generated_env_toml.hpp"

#include "platform/error/error.hpp"
#include "tests/support/one_byte_changes.hpp"
#include "tests/unit/core_env/env_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bundra::env {
namespace {

// Both checksum kinds, the user's own entries, a project without publisher, lists left out, and
// a text beyond ASCII.
EnvManifest every_layout() {
    EnvManifest manifest = new_env_manifest();
    EnvProject lib;
    lib.publisher = "acme";
    lib.name = "lib";
    lib.version = "1.0.0";
    lib.path = "lib/acme.lib_1.0.0";
    lib.identifiers = {"urn:acme:lib", "urn:acme:Über"};
    lib.usages = {"urn:acme:base"};
    lib.checksum = EnvProjectChecksum{EnvProjectChecksum::Kind::Kpar, std::string(64, 'a')};
    EnvProject base;
    base.name = "base";
    base.version = "2.0.0";
    base.path = "lib/base_2.0.0";
    base.checksum = EnvProjectChecksum{EnvProjectChecksum::Kind::Src, std::string(64, 'b')};
    EnvProject own;
    own.name = "own";
    own.version = "0.1.0";
    own.path = "../own";
    own.editable = true;
    own.workspace = true;
    manifest.project = {lib, base, own};
    return manifest;
}

TEST(GeneratedEnvToml, WrittenLayoutReadsBackWithoutADocument) {
    const EnvManifest manifest = every_layout();
    EXPECT_EQ(read_generated_env_toml(write_env_toml(manifest)), manifest);

    EnvManifest escaped = manifest;
    escaped.project[0].name = "lib\\name";
    const std::string text = write_env_toml(escaped);
    EXPECT_EQ(read_generated_env_toml(text), std::nullopt);
    EXPECT_EQ(parse_env_toml(text), escaped);
}

// As for the lockfile: every one-byte change is declined or read as the full reader reads it.
TEST(GeneratedEnvToml, EveryOneByteChangeIsDeclinedOrReadAlike) {
    test_support::expect_one_byte_changes_declined_or_read_alike(
        write_env_toml(every_layout()), [](const std::string& text) { return read_generated_env_toml(text).has_value(); },
        [](const std::string& text) { return parse_env_toml(text); });
}

// The check of a sync that changed nothing: the text as written matches its manifest, and so
// does nothing else, whatever one byte differs; a text that needs escapes too.
TEST(GeneratedEnvToml, OnlyTheWrittenTextMatchesItsManifest) {
    EnvManifest escaped = every_layout();
    escaped.project[1].name = "base \"quoted\"\tand\\escaped\x7F";
    for (const EnvManifest& manifest : {every_layout(), escaped}) {
        const std::string written = write_env_toml(manifest);
        EXPECT_TRUE(env_toml_text_is(written, manifest));
        std::size_t changes = 0;
        test_support::for_each_one_byte_change(written, [&](const std::string& text) {
            ++changes;
            if (env_toml_text_is(text, manifest) != (text == written)) ADD_FAILURE() << text;
        });
        EXPECT_GT(changes, written.size());
    }
    EnvManifest other = every_layout();
    other.project[0].usages.clear();
    EXPECT_FALSE(env_toml_text_is(write_env_toml(every_layout()), other));
    EXPECT_FALSE(env_toml_text_is(write_env_toml(other), every_layout()));
}

// The reader hands a text back only where the writer would write its manifest exactly so: the
// written text, and none of its one-byte changes that read otherwise.
TEST(GeneratedEnvToml, AKeptTextIsTheWrittenTextOfItsManifest) {
    const std::string written = write_env_toml(every_layout());
    EXPECT_EQ(read_env_toml(written).value().written_text, written);
    test_support::for_each_one_byte_change(written, [&](const std::string& text) {
        auto read = read_env_toml(text);
        if (read && !read->written_text.empty() && write_env_toml(read->manifest) != text) ADD_FAILURE() << text;
    });
    EnvManifest escaped = every_layout();
    escaped.project[0].name = "lib\\name";
    auto read = read_env_toml(write_env_toml(escaped));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->manifest, escaped);
    EXPECT_EQ(read->written_text, "");
}

struct UpdateCase {
    const char* name;
    // What the file holds when the update comes, given the text it was read from.
    std::string (*file_then)(const std::string& read);
    bool manifest_as_read;
    bool rewritten;
};

// A file still holding the bytes the manifest was read from is left alone; any other text, or
// a manifest changed since, is compared with the manifest's text and written where it differs.
TEST(UpdateEnvToml, LeavesAloneOnlyAFileHoldingTheManifestsText) {
    const UpdateCase cases[] = {
        {"unchanged", [](const std::string& read) { return read; }, true, false},
        {"same records, another layout", [](const std::string& read) { return read + "\n"; }, true, true},
        {"changed by someone else", [](const std::string&) { return write_env_toml(new_env_manifest()); }, true, true},
        {"unchanged, manifest not vouched for", [](const std::string& read) { return read; }, false, false},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::EnvDir dir(every_layout().project);
        const std::string read = dir.manifest_text();
        LocalDirectoryEnvironment env{dir.root(), read_env_toml(read).value().manifest, read};
        testing::write_file(dir.root(), "env.toml", c.file_then(read));
        struct stat before {};
        ASSERT_EQ(::stat(dir.path("env.toml").c_str(), &before), 0);
        ASSERT_TRUE(update_env_toml_file(env, c.manifest_as_read));
        struct stat after {};
        ASSERT_EQ(::stat(dir.path("env.toml").c_str(), &after), 0);
        EXPECT_EQ(dir.manifest_text(), read);
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
    }
    // A manifest changed in memory is written even where the file is as read.
    testing::EnvDir dir(every_layout().project);
    const std::string read = dir.manifest_text();
    LocalDirectoryEnvironment env{dir.root(), read_env_toml(read).value().manifest, read};
    env.manifest.project.pop_back();
    ASSERT_TRUE(update_env_toml_file(env, false));
    EXPECT_EQ(dir.manifest_text(), write_env_toml(env.manifest));
}

} // namespace
} // namespace bundra::env
