#include "core/lock/generated_lockfile.hpp"
#include "core/lock/lockfile_reader.hpp"
#include "core/lock/lockfile_writer.hpp"

#include "platform/error/error.hpp"
#include "tests/support/one_byte_changes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::lock {
namespace {

const std::string kDigest(64, 'a');

// Every source kind, a project without publisher, lists left out, and a text beyond ASCII.
Lock every_layout() {
    Lock lock = new_lock();
    Project app;
    app.publisher = "acme";
    app.name = "app";
    app.version = "0.1.0";
    app.exports = {"App", "Über"};
    app.identifiers = {"urn:acme:app"};
    app.usages = {"urn:acme:lib"};
    app.sources = {Source{Source::Editable{"."}}};
    Project lib;
    lib.name = "lib";
    lib.version = "1.0.0";
    lib.identifiers = {"urn:acme:lib", "urn:acme:lib-alias"};
    lib.sources = {
        Source{Source::LocalSrc{"deps/lib", kDigest}},
        Source{Source::LocalKpar{"deps/lib.kpar", 0, kDigest}},
        Source{Source::RemoteKpar{"https://example.com/lib.kpar", 123456789012345678, kDigest}},
        Source{Source::IndexKpar{"https://index.example.com/lib/1.0.0/project.kpar", 42, kDigest}},
        Source{Source::RemoteSrc{"https://example.com/lib/", kDigest}},
        Source{Source::RemoteGit{"https://example.com/lib.git"}},
    };
    lock.projects = {app, lib};
    return lock;
}

// The written layout is read to the lock that was written; a text that needs an escape is left
// to the full reader, which reads it all the same.
TEST(GeneratedLockfile, WrittenLayoutReadsBackWithoutADocument) {
    const Lock lock = every_layout();
    EXPECT_EQ(read_generated_lockfile(lock_to_toml(lock).value()), lock);

    Lock escaped = lock;
    escaped.projects[1].name = "lib \"quoted\"\tname";
    const std::string text = lock_to_toml(escaped).value();
    EXPECT_EQ(read_generated_lockfile(text), std::nullopt);
    EXPECT_EQ(parse_lockfile(text), escaped);
}

// Whatever one byte of a written lockfile becomes (removed, doubled, or replaced by a byte that
// means something to TOML), the quick reader either declines or reads what the full reader does:
// a comment line at the end keeps the content and sends it through the full reader.
TEST(GeneratedLockfile, EveryOneByteChangeIsDeclinedOrReadAlike) {
    test_support::expect_one_byte_changes_declined_or_read_alike(
        lock_to_toml(every_layout()).value(), [](const std::string& text) { return read_generated_lockfile(text).has_value(); },
        [](const std::string& text) { return parse_lockfile(text); });
}

} // namespace
} // namespace bundra::lock
