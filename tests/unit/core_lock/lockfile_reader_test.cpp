/*
 * Checks how lockfile text becomes a `Lock` and what is reported when it cannot. The cases follow
 * the stages a text passes: the version check, TOML syntax, the shape of the tables, and the
 * consistency of the lock, with a different error variant asserted for each of the last three.
 * Unknown keys are reported through the log and do not fail the read, so several tests put a
 * `CapturedLog` in place before calling the parser. Inputs are literal text, or text the writer
 * makes from a lock.
 */
#include "core/lock/lockfile_reader.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include "platform/error/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace bundra::lock {
namespace {

using namespace testing;

const std::string kVersionLine = "lock_version = \"0.5\"\n";

template <class V>
bool holds(const LockfileError& error) {
    return std::holds_alternative<V>(error.variant());
}

TEST(LockfileReader, VersionChecksComeBeforeAnythingElse) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // A version that is present but is not a string counts as missing, so the float 0.5 gets the
    // same message as empty text.
    const std::vector<Case> cases = {
        {"empty text", "", "lockfile version is missing"},
        {"a number", "lock_version = 0.5\n", "lockfile version is missing"},
        {"a table", "[lock_version]\nx = 1\n", "lockfile version is missing"},
        // The rest could not be read, and its unknown keys are not looked at.
        {"another version", "lock_version = \"0.4\"\nfoo = 1\n[[project]]\nnote = 1\n",
         "lockfile version `0.4` is not supported; regenerate it with a lock operation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLog log;
        const auto read = parse_lockfile(c.text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message(), c.message);
        EXPECT_EQ(read.error().source(), nullptr);
        EXPECT_TRUE(log.messages().empty());
    }
}

TEST(LockfileReader, OnlyTheHeaderAndVersionGiveAnEmptyLock) {
    const auto read = parse_lockfile(*lock_to_toml(new_lock()));
    ASSERT_TRUE(read.has_value()) << read.error().message();
    // An absent `project` key reads as an empty project list, not as a missing field.
    EXPECT_EQ(*read, new_lock());
}

// The TOML reader's report stands in the message and again as the cause.
TEST(LockfileReader, SyntaxAndShapeFaultsShowTheReportTwice) {
    struct Case {
        const char* name;
        std::string text;
        // True expects the `Toml` alternative, false `Deserialization`: text that parses as TOML
        // but does not fit the lock's fields.
        bool syntax;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"unclosed string", kVersionLine + "[[project]]\nname = \"demo\n", true,
         "TOML parse error at line 3, column 13\n"
         "  |\n"
         "3 | name = \"demo\n"
         "  |             ^\n"
         "invalid basic string\n"
         "expected `\"`\n"},
        {"missing version", kVersionLine + "\n[[project]]\nname = \"demo\"\n", false,
         "TOML parse error at line 3, column 1\n"
         "  |\n"
         "3 | [[project]]\n"
         "  | ^^^^^^^^^^^\n"
         "missing field `version`\n"},
        {"wrong type", kVersionLine + "[[project]]\nname = 5\nversion = \"1.0.0\"\n", false,
         "TOML parse error at line 3, column 8\n"
         "  |\n"
         "3 | name = 5\n"
         "  |        ^\n"
         "invalid type: integer `5`, expected a string\n"},
        {"exports as a string", kVersionLine + "[[project]]\nname = \"p\"\nversion = \"1\"\nexports = \"S\"\n", false,
         "TOML parse error at line 5, column 11\n"
         "  |\n"
         "5 | exports = \"S\"\n"
         "  |           ^^^\n"
         "invalid type: string \"S\", expected a sequence\n"},
        {"project not a table", kVersionLine + "project = [1]\n", false,
         "TOML parse error at line 2, column 12\n"
         "  |\n"
         "2 | project = [1]\n"
         "  |            ^\n"
         "invalid type: integer `1`, expected struct Project\n"},
        {"source of no variant",
         kVersionLine + "[[project]]\nname = \"p\"\nversion = \"1\"\nsources = [\n    { src_path = \"a\" },\n]\n",
         false,
         "TOML parse error at line 6, column 5\n"
         "  |\n"
         "6 |     { src_path = \"a\" },\n"
         "  |     ^^^^^^^^^^^^^^^^^^\n"
         "data did not match any variant of untagged enum Source\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = parse_lockfile(c.text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(c.syntax, holds<LockfileError::Toml>(read.error()));
        EXPECT_EQ(!c.syntax, holds<LockfileError::Deserialization>(read.error()));
        EXPECT_EQ(read.error().message(), "failed to parse lockfile: " + c.report);
        // The report already ends in a newline, so the cause starts on a line of its own; the
        // chain adds one more newline after it.
        EXPECT_EQ(platform::format_error_chain(read.error()),
                  "failed to parse lockfile: " + c.report + "  caused by: " + c.report + "\n");
    }
}

// Each table is the `sources` element of one project; the first variant whose keys are all there
// with their types wins.
TEST(LockfileReader, SourcesReadByTheUntaggedRule) {
    struct Case {
        const char* name;
        std::string table;
        // Empty when no variant fits, which has to fail the whole read.
        std::optional<Source> expected;
    };
    const std::string d = "\"" + kDigestA + "\"";
    // The second table also satisfies the `remote_kpar` variant, sharing its size and digest, yet
    // `kpar_path` is tried earlier and wins. In the third, the integer rules out `editable` and
    // reading goes on to `src_path`. Sizes must be non-negative TOML integers: 0 and
    // 9223372036854775807 pass, while -1, 3.0 and "3" leave no variant that fits.
    const std::vector<Case> cases = {
        {"an earlier variant wins", "{ editable = \"e\", src_path = \"s\", checksum = " + d + " }", editable("e")},
        {"extra keys are ignored",
         "{ kpar_path = \"p.kpar\", kpar_size = 3, kpar_digest = " + d + ", remote_kpar = \"https://x/p.kpar\" }",
         local_kpar("p.kpar", 3)},
        {"a wrong type fails only that variant", "{ editable = 5, src_path = \"s\", checksum = " + d + " }",
         local_src("s")},
        {"index archive", "{ index_kpar = \"https://i/p.kpar\", kpar_size = 0, kpar_digest = " + d + " }",
         index_kpar("https://i/p.kpar", 0)},
        {"the largest size",
         "{ remote_kpar = \"https://x/p.kpar\", kpar_size = 9223372036854775807, kpar_digest = " + d + " }",
         remote_kpar("https://x/p.kpar", 9223372036854775807ULL)},
        {"size as a string", "{ kpar_path = \"p.kpar\", kpar_size = \"3\", kpar_digest = " + d + " }", std::nullopt},
        {"negative size", "{ kpar_path = \"p.kpar\", kpar_size = -1, kpar_digest = " + d + " }", std::nullopt},
        {"size as a float", "{ kpar_path = \"p.kpar\", kpar_size = 3.0, kpar_digest = " + d + " }", std::nullopt},
        {"a path without its checksum", "{ src_path = \"s\" }", std::nullopt},
        {"not a table", "\"https://x/r.git\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The surrounding project is complete, so a failure can come only from the element under
        // test.
        const auto read = parse_lockfile(kVersionLine +
                                         "[[project]]\nname = \"p\"\nversion = \"1.0.0\"\n"
                                         "identifiers = [\"urn:x:p\"]\nsources = [" +
                                         c.table + "]\n");
        if (c.expected) {
            ASSERT_TRUE(read.has_value()) << read.error().message();
            EXPECT_EQ(read->projects.at(0).sources, std::vector<Source>{*c.expected});
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_TRUE(holds<LockfileError::Deserialization>(read.error()));
            // The message is searched rather than compared whole because it also quotes the table,
            // which differs from case to case.
            EXPECT_NE(read.error().message().find("data did not match any variant of untagged enum Source\n"),
                      std::string::npos)
                << read.error().message();
        }
    }
}

// More than the writer produces: keys in any order, comments, other table forms, empty lists.
TEST(LockfileReader, AcceptsAnyLayoutAndKeepsTheFileOrder) {
    const std::string text = "# hand edited\n"
                             "lock_version = \"0.5\"\n"
                             "[[project]]\n"
                             "version = \"2.0.0\" # pinned\n"
                             "name = \"b\"\n"
                             "identifiers = [\"urn:x:b\"]\n"
                             "exports = []\n"
                             "[[project.sources]]\n"
                             "remote_git = \"https://example.com/b.git\"\n"
                             "[[project]]\n"
                             "name = \"a\"\n"
                             "version = \"1.0.0\"\n"
                             "identifiers = [\"urn:x:a\"]\n"
                             "usages = [\"urn:x:b\"]\n"
                             "sources = [{ remote_git = \"https://example.com/a.git\" }]\n";
    // `b` stands before `a` in the text, so comparing with `{b, a}` shows that the reader does not
    // sort by name. The empty `exports` list in the text has to equal one that was never given.
    Project b = project("b");
    b.version = "2.0.0";
    b.sources = {remote_git("https://example.com/b.git")};
    Project a = project("a", {"urn:x:b"});
    a.sources = {remote_git("https://example.com/a.git")};
    const auto read = parse_lockfile(text);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, lock_of({b, a}));
}

TEST(LockfileReader, UnknownKeysAreWarnedAboutAndIgnored) {
    const std::string d = "\"" + kDigestA + "\"";
    const std::string text = kVersionLine +
                             "foo = 1\n"
                             "\n[[project]]\n"
                             "name = \"demo\"  # the app\n"
                             "note = \"x\"\n"
                             "version = \"1.0.0\"\n"
                             "identifiers = [\"urn:x:demo\"]\n"
                             "sources = [\n"
                             "    { src_path = \"a\", checksum = " +
                             d +
                             ", mirror = \"m\" },\n"
                             "]\n";
    CapturedLog log;
    const auto read = parse_lockfile(text);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    Project demo = project("demo");
    demo.sources = {local_src("a")};
    EXPECT_EQ(*read, lock_of({demo}));
    // The label is the raw text after the `=` up to the end of the line, so it keeps the leading
    // space, the quotes and the trailing comment. Warnings go from the outer level inward here:
    // document, project, source.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "unknown field `foo` in lockfile",
                                  "unknown field `note` in project with name ` \"demo\"  # the app` in lockfile",
                                  "unknown field `mirror` in source for project with name ` \"demo\"  # the app` in "
                                  "lockfile",
                              }));
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.level, platform::log::Level::Warn);
        EXPECT_EQ(entry.target, "bundra_core::lock");
    }
}

TEST(LockfileReader, AProjectWithoutNameIsLabelledSoAndThenRefused) {
    CapturedLog log;
    // Unknown keys are reported before the missing name ends the read, so the one call gives both
    // a warning and an error.
    const auto read = parse_lockfile(kVersionLine + "[[project]]\nnote = 1\nversion = \"1.0.0\"\n");
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(holds<LockfileError::Deserialization>(read.error()));
    EXPECT_NE(read.error().message().find("missing field `name`"), std::string::npos);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"unknown field `note` in project without name in lockfile"});
}

TEST(LockfileReader, WarningsAreNotBuiltWhenFilteredOut) {
    // With the level filter at `Error` the warning is dropped, but the unknown key must still not
    // fail the read.
    CapturedLog log(platform::log::LevelFilter::Error);
    ASSERT_TRUE(parse_lockfile(kVersionLine + "foo = 1\n").has_value());
    EXPECT_TRUE(log.messages().empty());
}

// The validation error comes through unchanged, its cause included.
TEST(LockfileReader, AnInconsistentLockIsRefusedWithTheValidationError) {
    // An absolute path is well-formed text for an `editable` source, so the shape check passes and
    // only validation can refuse it.
    const auto read = parse_lockfile(kVersionLine + "[[project]]\nname = \"p\"\nversion = \"1.0.0\"\n"
                                                    "identifiers = [\"urn:x:p\"]\n"
                                                    "sources = [{ editable = \"/abs/dir\" }]\n");
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(holds<LockfileError::Validation>(read.error()));
    EXPECT_EQ(platform::format_error_chain(read.error()),
              "invalid source path provided for project `p` in lockfile  caused by: path `/abs/dir` is absolute\n");

    // No project lists `urn:x:q` as an identifier, so the usage has no provider. This error has no
    // cause, and its chain is the bare message without a newline.
    const auto unsatisfied = parse_lockfile(kVersionLine + "[[project]]\nname = \"p\"\nversion = \"1.0.0\"\n"
                                                           "usages = [\"urn:x:q\"]\n");
    ASSERT_FALSE(unsatisfied.has_value());
    EXPECT_EQ(platform::format_error_chain(unsatisfied.error()),
              "unsatisfied usage `urn:x:q` for project `p` in lockfile");
}

// Source URLs are checked as the file is read (and parsed only where a source is fetched): the
// first bad one in file order fails the read, with the IRI parser's words, in either layout.
TEST(LockfileReader, ABadSourceUrlFailsTheReadWithTheParsersWords) {
    // Only `b` should be reported: `a` has a good URL, and `c`, whose URL has no scheme, comes
    // later in the file.
    Lock lock = lock_of({project("a"), project("b"), project("c")});
    lock.projects[0].sources = {remote_kpar("https://example.com/a.kpar")};
    lock.projects[1].sources = {index_kpar("https://exa mple.com/b.kpar")};
    lock.projects[2].sources = {remote_src("files/c/")};
    const std::string written = lockfile_text(lock);
    const struct {
        const char* layout;
        std::string text;
    } cases[] = {
        {"as written", written},
        {"another layout", "# edited by hand\n" + written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        // The leading comment in the second case gives text the writer would not produce, so the
        // fault has to be found even when the text is not in the writer's own form.
        const auto read = parse_lockfile(c.text);
        ASSERT_FALSE(read.has_value());
        EXPECT_TRUE(holds<LockfileError::Validation>(read.error()));
        EXPECT_EQ(platform::format_error_chain(read.error()),
                  "invalid source URL provided for project `b` in lockfile  caused by: invalid character U+0020 in "
                  "the host at byte 11\n");
    }
}

} // namespace
} // namespace bundra::lock
