/*
 * Pins the exact text the writer produces for a lock. One representative lock is compared with a
 * literal text and then read back, which ties writer and reader together: the read has to give an
 * equal lock, and writing that again has to give the same text. Smaller locks cover empty and
 * one-element lists, a single project's key lines, and an archive size that is refused.
 */
#include "core/lock/lock_source_format.hpp"
#include "core/lock/lockfile_reader.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bundra::lock {
namespace {

using namespace testing;

// Valid and already canonical: every source variant once, in variant order, and strings that
// need escaping (quotes, backslashes, control characters).
Lock representative_lock() {
    Project app = project("app", {"urn:x:lib"});
    app.publisher = "Acme \"Labs\"";
    app.exports = {"A", "B\\C"};
    // The alias makes a list of more than one identifier; the project's own `urn:x:app` stays
    // first.
    app.identifiers.push_back("urn:x:app-alias");
    app.sources = {
        editable("."),
        local_src("members/app", kDigestA),
        local_kpar("archives/p.kpar", 1234, kDigestA),
        remote_kpar("https://example.com/p.kpar", 9223372036854775807ULL, kDigestB),
        index_kpar("https://index.example.com/p/1.0.0/project.kpar", 0, kDigestC),
        remote_src("https://example.com/src/", kDigestB),
        remote_git("https://example.com/repo.git"),
    };
    Project lib = project("lib");
    lib.name = "lib\tx\n\x01\x7f";
    // Has to match the usage in `app`, or reading the text back would fail with an unsatisfied
    // usage.
    lib.identifiers = {"urn:x:lib"};
    lib.version = "2.0.0-rc.1";
    return lock_of({app, lib});
}

// The raw string starts right after its opening parenthesis, so its first newline is the blank
// line between the header and the first project. It is closed and reopened around each digest. The
// second project has no publisher, exports, usages or sources, and those keys are left out.
const std::string kRepresentativeText = kHeader + R"(
[[project]]
publisher = "Acme \"Labs\""
name = "app"
version = "1.0.0"
exports = [
    "A",
    "B\\C",
]
identifiers = [
    "urn:x:app",
    "urn:x:app-alias",
]
usages = [
    "urn:x:lib",
]
sources = [
    { editable = "." },
    { src_path = "members/app", checksum = ")" +
                                        kDigestA + R"(" },
    { kpar_path = "archives/p.kpar", kpar_size = 1234, kpar_digest = ")" +
                                        kDigestA + R"(" },
    { remote_kpar = "https://example.com/p.kpar", kpar_size = 9223372036854775807, kpar_digest = ")" +
                                        kDigestB + R"(" },
    { index_kpar = "https://index.example.com/p/1.0.0/project.kpar", kpar_size = 0, kpar_digest = ")" +
                                        kDigestC + R"(" },
    { remote_src = "https://example.com/src/", checksum = ")" +
                                        kDigestB + R"(" },
    { remote_git = "https://example.com/repo.git" },
]

[[project]]
name = "lib\tx\n\u0001\u007F"
version = "2.0.0-rc.1"
identifiers = [
    "urn:x:lib",
]
)";

TEST(LockfileWriter, WritesEverySourceVariantAndEscapesEveryString) {
    const auto text = lock_to_toml(representative_lock());
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_EQ(*text, kRepresentativeText);
}

TEST(LockfileWriter, ReadingTheTextBackGivesTheSameLock) {
    const Lock lock = representative_lock();
    ASSERT_EQ(canonicalize_lock(lock), lock) << "the fixture is meant to be canonical";
    const auto read = parse_lockfile(*lock_to_toml(lock));
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, lock);
    EXPECT_EQ(*lock_to_toml(*read), kRepresentativeText);
}

TEST(LockfileWriter, EmptyListsLeaveNoKeyAndOneElementListsKeepTheirLayout) {
    // Built by hand because `project()` would add an identifier, and this case needs the lists
    // empty.
    Project bare;
    bare.name = "bare";
    bare.version = "0.1.0";
    Project one = bare;
    one.name = "one";
    one.exports = {"S"};
    EXPECT_EQ(*lock_to_toml(new_lock()), kHeader);
    EXPECT_EQ(*lock_to_toml(lock_of({bare, one})), kHeader + "\n[[project]]\nname = \"bare\"\nversion = \"0.1.0\"\n"
                                                             "\n[[project]]\nname = \"one\"\nversion = \"0.1.0\"\n"
                                                             "exports = [\n    \"S\",\n]\n");
}

TEST(LockfileWriter, TheProjectTableIsTheKeyLinesAlone) {
    Project p = project("demo");
    p.sources = {remote_git("https://example.com/r.git")};
    // The result has neither the `[[project]]` header nor the blank line that `lock_to_toml` puts
    // before a project.
    EXPECT_EQ(lock_project_to_table(p),
              "name = \"demo\"\nversion = \"1.0.0\"\nidentifiers = [\n    \"urn:x:demo\",\n]\n"
              "sources = [\n    { remote_git = \"https://example.com/r.git\" },\n]\n");
}

// A TOML integer stops at 2^63 - 1; writing a larger size would give a file no reader accepts.
TEST(LockfileWriter, RefusesAnArchiveSizeTheFileCannotHold) {
    Project big = project("big");
    // 9223372036854775808 is 2^63, the first size past the limit. It fits an unsigned 64-bit
    // value, so it reaches the writer intact and the refusal has to come from there.
    big.sources = {index_kpar("https://example.com/big.kpar", 9223372036854775808ULL)};
    const auto text = lock_to_toml(lock_of({big}));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), "archive size 9223372036854775808 of project `big` is too large to be recorded "
                                      "in a lockfile (at most 9223372036854775807)");
    // Messages still show such a project as it is.
    EXPECT_EQ(lock_source_to_inline_table(big.sources[0]),
              "{ index_kpar = \"https://example.com/big.kpar\", kpar_size = 9223372036854775808, kpar_digest = \"" +
                  kDigestA + "\" }");
}

} // namespace
} // namespace bundra::lock
