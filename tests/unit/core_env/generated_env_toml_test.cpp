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

std::string outcome(const std::expected<EnvManifest, EnvMetadataParseError>& read) {
    return read ? "read" : platform::format_error_chain(read.error());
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
    const std::string written = write_env_toml(every_layout());
    std::size_t accepted = 0;
    test_support::for_each_one_byte_change(written, [&](const std::string& text) {
        if (!read_generated_env_toml(text)) return;
        ++accepted;
        const auto quick = parse_env_toml(text);
        const auto full = parse_env_toml(text + "# read in full\n");
        ASSERT_EQ(outcome(quick), outcome(full)) << text;
        if (quick) ASSERT_EQ(*quick, *full);
    });
    EXPECT_GT(accepted, 100u); // the comparison above was not empty
}

} // namespace
} // namespace bundra::env
