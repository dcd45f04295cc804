#include "core/env/env_toml_reader.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/generated_env_toml.hpp"

#include "platform/error/error.hpp"
#include "tests/support/one_byte_changes.hpp"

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

} // namespace
} // namespace bundra::env
