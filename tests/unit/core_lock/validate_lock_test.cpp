/*
 * Builds small locks with the fixtures' builders, runs validate_lock on them and compares either
 * its acceptance or the kind and text of the first problem it reports. The with_ helpers each
 * replace one list of a project and return the project, so their calls nest inside lock_of.
 * Hand-written tables fix the rules and their precedence, while byte sweeps hold the digest and
 * URL checks against a reference verdict for every changed byte. A bad version does not fail a
 * lock, so the warnings are read from a CapturedLog that is created before validate_lock runs.
 */
#include "core/lock/validate_lock.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include "platform/error/error.hpp"
#include "platform/iri/iri.hpp"
#include "platform/semver/version.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bundra::lock {
namespace {

using namespace testing;
using Kind = LockValidationError::Kind;

Project with_sources(Project p, std::vector<Source> sources) {
    p.sources = std::move(sources);
    return p;
}

// Replaces the list and does not append to it: project("a") already carries `urn:x:a`, so passing
// {} is how a test gets a project without identifiers.
Project with_identifiers(Project p, std::vector<std::string> identifiers) {
    p.identifiers = std::move(identifiers);
    return p;
}

Project with_exports(Project p, std::vector<std::string> exports) {
    p.exports = std::move(exports);
    return p;
}

// In the second lock `urn:x:b` is the second identifier of `a` and the first of `b`. That is no
// collision, and the usage in `c` is satisfied through `b`. A single project without identifiers
// also passes; the table of failures below shows that a second one does not.
TEST(ValidateLock, AcceptsConsistentLocks) {
    struct Case {
        const char* name;
        Lock lock;
    };
    const std::vector<Case> cases = {
        {"no projects", new_lock()},
        {"only first identifiers must be unique; a usage finds the first",
         lock_of({with_identifiers(project("a"), {"urn:x:a", "urn:x:b"}), with_identifiers(project("b"), {"urn:x:b"}),
                  project("c", {"urn:x:b", "urn:x:a"})})},
        {"one project without identifiers", lock_of({with_identifiers(project("a"), {}), project("b")})},
        {"relative paths in their forms",
         lock_of(
             {with_sources(project("p"), {editable("."), local_src("../sibling"), local_src("./a/b"), local_src("dir/"),
                                          local_kpar("archives/p.kpar"), local_kpar("../p.kpar")})})},
        {"absolute IRIs and no digests to check",
         lock_of({with_sources(project("p"), {remote_kpar("https://example.com/p.kpar"), index_kpar("file:///i/p.kpar"),
                                              remote_src("http://127.0.0.1:8080/src/"),
                                              remote_git("ssh://git@example.com/r.git")})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = validate_lock(c.lock);
        // The streamed text is evaluated only when the expectation fails, so error() is not called
        // on a result that holds a value.
        EXPECT_TRUE(result.has_value()) << result.error().message();
    }
}

// Each lock fails at one step; the chain shows the cause of path and URL faults.
TEST(ValidateLock, ReportsTheFirstProblem) {
    struct Case {
        const char* name;
        Lock lock;
        Kind kind;
        // The whole printed chain, causes included. It stays empty for the InvalidSourceUrl rows,
        // which the loop compares in another way.
        std::string message;
    };
    Lock old = lock_of({project("a")});
    old.lock_version = "0.4";
    // 63 + 1 = 64 characters, the accepted length, so only the capital can make this digest fail.
    const std::string upper = std::string(63, 'a') + "A";
    // Some rows hold two faults to fix which one is reported. Project `a` has an unsatisfied usage
    // and stands before `b`, yet the duplicate export of `b` is reported, so exports are checked
    // across the lock before usages. For local_src("a//b", "bad") the path is reported and not the
    // checksum.
    const std::vector<Case> cases = {
        {"version", old, Kind::UnsupportedVersion,
         "lockfile version `0.4` is not supported; regenerate it with a lock operation"},
        {"first identifiers collide", lock_of({project("a"), with_identifiers(project("b"), {"urn:x:a", "urn:x:z"})}),
         Kind::ProjectIdCollision, "project identifier `urn:x:a` is\nspecified by more than one project in lockfile"},
        {"a second project without identifiers",
         lock_of({with_identifiers(project("a"), {}), project("b"), with_identifiers(project("c"), {})}),
         Kind::ProjectWithoutId, "project `c` does not have an identifier"},
        {"a symbol of two projects",
         lock_of({with_exports(project("a"), {"S"}), with_exports(project("b"), {"T", "S"})}), Kind::NameCollision,
         "symbol name `S` is exported by more than one project in lockfile"},
        {"a symbol twice in one project", lock_of({with_exports(project("a"), {"S", "S"})}), Kind::NameCollision,
         "symbol name `S` is exported by more than one project in lockfile"},
        {"a duplicate export wins over a later unsatisfied usage",
         lock_of({project("a", {"urn:x:nowhere"}), with_exports(project("b"), {"S", "S"})}), Kind::NameCollision,
         "symbol name `S` is exported by more than one project in lockfile"},
        {"a usage of nothing", lock_of({project("a", {"urn:x:c"})}), Kind::UnsatisfiedUsage,
         "unsatisfied usage `urn:x:c` for project `a` in lockfile"},
        {"a usage of a second identifier only",
         lock_of({with_identifiers(project("a"), {"urn:x:a", "urn:x:b"}), project("c", {"urn:x:b"})}),
         Kind::UnsatisfiedUsage, "unsatisfied usage `urn:x:b` for project `c` in lockfile"},
        {"no identifiers at all", lock_of({with_identifiers(project("a", {"urn:x:a"}), {})}), Kind::UnsatisfiedUsage,
         "unsatisfied usage `urn:x:a` for project `a` in lockfile"},
        {"a capital in a digest", lock_of({with_sources(project("p"), {local_kpar("p.kpar", 1, upper)})}),
         Kind::InvalidDigestFormat, "invalid format of kpar digest `" + upper + "` for project `p` in lockfile"},
        {"a short digest", lock_of({with_sources(project("p"), {index_kpar("https://i/p", 1, std::string(63, 'a'))})}),
         Kind::InvalidDigestFormat,
         "invalid format of kpar digest `" + std::string(63, 'a') + "` for project `p` in lockfile"},
        {"a long digest", lock_of({with_sources(project("p"), {remote_kpar("https://r/p", 1, std::string(65, 'a'))})}),
         Kind::InvalidDigestFormat,
         "invalid format of kpar digest `" + std::string(65, 'a') + "` for project `p` in lockfile"},
        {"a bad source checksum", lock_of({with_sources(project("p"), {local_src("a", "xyz")})}),
         Kind::InvalidDigestFormat, "invalid format of project canonical digest `xyz` for project `p` in lockfile"},
        {"a bad remote tree checksum", lock_of({with_sources(project("p"), {remote_src("https://r/", "")})}),
         Kind::InvalidDigestFormat, "invalid format of project canonical digest `` for project `p` in lockfile"},
        {"an absolute path", lock_of({with_sources(project("p"), {local_src("/abs/dir")})}), Kind::InvalidSourcePath,
         "invalid source path provided for project `p` in lockfile  caused by: path `/abs/dir` is absolute\n"},
        {"the location before the digest", lock_of({with_sources(project("p"), {local_src("a//b", "bad")})}),
         Kind::InvalidSourcePath,
         "invalid source path provided for project `p` in lockfile  caused by: path `a//b` contains two "
         "consecutive\ndirectory separators `/`, which is forbidden\n"},
        {"an empty path", lock_of({with_sources(project("p"), {editable("")})}), Kind::InvalidSourcePath,
         "invalid source path provided for project `p` in lockfile  caused by: path `` contains two "
         "consecutive\ndirectory separators `/`, which is forbidden\n"},
        {"an archive path must name a file", lock_of({with_sources(project("p"), {local_kpar("archives/")})}),
         Kind::InvalidSourcePath,
         "invalid source path provided for project `p` in lockfile  caused by: path `archives/` is a directory "
         "path\n(ends with a separator `/`), but a file path was expected\n"},
        {"a URL without a scheme", lock_of({with_sources(project("p"), {remote_kpar("files/p.kpar")})}),
         Kind::InvalidSourceUrl, ""},
        {"an empty git URL", lock_of({with_sources(project("p"), {remote_git("")})}), Kind::InvalidSourceUrl, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = validate_lock(c.lock);
        // This must stop the test on failure, because the lines below call error(), which needs a
        // failed result.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), c.kind);
        if (c.kind == Kind::InvalidSourceUrl) {
            // The IRI parser's own words stand in the cause.
            ASSERT_NE(result.error().source(), nullptr);
            // message() gives the outer text alone, without the cause, so this comparison does not
            // depend on the wording of the parser.
            EXPECT_EQ(result.error().message(), "invalid source URL provided for project `p` in lockfile");
        } else {
            // For an error without a cause the chain is just its message, so one comparison serves
            // both the plain rows and those with a "caused by" part.
            EXPECT_EQ(platform::format_error_chain(result.error()), c.message);
        }
    }
}

// Identifiers and exports are kept in tables sized for the lock: in a large lock every usage is
// still found, and a repeated identifier, symbol or empty symbol is found however far apart.
TEST(ValidateLock, DigestsAreLowerHexInEveryPlace) {
    // Every byte value at the edges of the digest's sixteen-byte blocks.
    for (const std::size_t place : {0, 15, 16, 31, 32, 48, 63}) {
        // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
        // would not end.
        for (int byte = 0; byte < 0x100; ++byte) {
            // The filler is itself a valid lower-case hex letter, so the one replaced byte alone
            // decides the verdict.
            std::string digest(64, 'e');
            digest[place] = static_cast<char>(byte);
            // Just 16 of the 256 byte values pass: ten digits and six lower-case letters. Capitals
            // `A` to `F` count as wrong here.
            const bool hex = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f');
            const auto result = validate_lock(lock_of({with_sources(project("p"), {local_kpar("p.kpar", 1, digest)})}));
            ASSERT_EQ(result.has_value(), hex) << "byte " << byte << " at " << place;
            if (!hex) {
                EXPECT_EQ(result.error().kind(), Kind::InvalidDigestFormat);
            }
        }
    }
}

// URLs of the shape the index writes are accepted without the IRI parser: every byte value in
// every place of a few such URLs (the scheme, the host, the port, the path, both sides of a
// block's edge) is accepted or refused exactly as the IRI check does, with its words.
TEST(ValidateLock, UrlsAreJudgedAsTheIriCheckJudgesThem) {
    const std::string urls[] = {"http://127.0.0.1:55885/bench/pkg0/1.0.0/project.kpar", "https://ex.org/a/b",
                                "http://h:/p~_-.:/Z9", "https://a.b:8/", "http://example.com"};
    for (const std::string& url : urls) {
        for (std::size_t at = 0; at <= url.size(); ++at) {
            for (int byte = 0; byte < 0x100; ++byte) {
                // Starting from a fresh copy keeps the difference to one byte. Byte 0 is tested
                // too, since a std::string carries its length and does not end at a zero.
                std::string changed = url;
                if (at < url.size())
                    changed[at] = static_cast<char>(byte);
                else
                    changed += static_cast<char>(byte);
                const auto iri = platform::iri::Iri::check(changed);
                // The same URL stands in an index archive and in a git source. The lock is
                // accepted only if both sources accept it, so a wrong refusal by either one shows
                // up.
                const auto result =
                    validate_lock(lock_of({with_sources(project("p"), {index_kpar(changed), remote_git(changed)})}));
                ASSERT_EQ(result.has_value(), iri.has_value()) << changed;
                if (!iri) {
                    ASSERT_EQ(result.error().kind(), Kind::InvalidSourceUrl) << changed;
                    ASSERT_NE(result.error().source(), nullptr);
                    // The outer error speaks of the project, so the parser's words are looked for
                    // in its cause.
                    EXPECT_EQ(result.error().source()->message(), iri.error().message()) << changed;
                }
            }
        }
    }
}

TEST(ValidateLock, LargeLocksAreCheckedAlike) {
    // A lambda, so that each fault below starts from its own valid lock and no change leaks into
    // the next turn.
    const auto large_lock = [] {
        std::vector<Project> projects;
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "p" + std::to_string(i);
            std::vector<std::string> usages;
            // The first project has no predecessor and uses nothing. Project 1 lists `urn:x:p0`
            // twice, which is allowed, and project 2999 reaches back both to its neighbour and to
            // the very first project.
            if (i > 0) usages = {"urn:x:p" + std::to_string(i - 1), "urn:x:p0"};
            projects.push_back(with_exports(project(name, usages), {name + "A", name + "B"}));
        }
        // An empty symbol is an ordinary name: one is accepted, and a second one anywhere in the
        // lock is a collision.
        projects.front().exports.push_back("");
        return lock_of(std::move(projects));
    };
    // The unchanged lock has to pass first; otherwise the failures below could not be put down to
    // the injected faults.
    EXPECT_TRUE(validate_lock(large_lock()).has_value());

    // Each fault changes the last project so that it clashes with the first, 2999 places away, or
    // uses `urn:x:p3000`, one past the last name. No project uses `urn:x:p2999`, so replacing that
    // identifier leaves the collision as the only fault.
    const std::vector<std::pair<std::function<void(Lock&)>, Kind>> faults = {
        {[](Lock& lock) { lock.projects.back().identifiers = {"urn:x:p0"}; }, Kind::ProjectIdCollision},
        {[](Lock& lock) { lock.projects.back().exports.push_back("p0A"); }, Kind::NameCollision},
        {[](Lock& lock) { lock.projects.back().exports.push_back(""); }, Kind::NameCollision},
        {[](Lock& lock) { lock.projects.back().usages.push_back("urn:x:p3000"); }, Kind::UnsatisfiedUsage},
    };
    for (const auto& [fault, kind] : faults) {
        Lock lock = large_lock();
        fault(lock);
        const auto result = validate_lock(lock);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), kind);
    }
}

TEST(ValidateLock, AVersionThatIsNoSemanticVersionOnlyWarns) {
    Lock lock = lock_of({project("a")});
    lock.projects[0].version = "1.0";
    // The expected reason is taken from the parser itself, so the test checks that the warning
    // passes it on and does not fix its wording.
    const std::string reason = platform::semver::Version::parse("1.0").error().message();
    {
        // The capture has to exist before the call it observes. The block destroys it before the
        // next capture, with another level, is created.
        CapturedLog log;
        EXPECT_TRUE(validate_lock(lock).has_value());
        const auto entries = log.entries();
        // Stops the test here if there is no entry, because entries[0] is read next.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, platform::log::Level::Warn);
        EXPECT_EQ(entries[0].target, "bundra_core::lock");
        EXPECT_EQ(entries[0].message, "invalid semantic version `1.0` for project `a`\n         " + reason);
    }
    {
        // With the filter at Error the warning is not recorded, and the lock is still accepted.
        CapturedLog log(platform::log::LevelFilter::Error);
        EXPECT_TRUE(validate_lock(lock).has_value());
        EXPECT_TRUE(log.messages().empty());
    }
    // A warning never hides a later error.
    lock.projects[0].usages = {"urn:x:missing"};
    CapturedLog log;
    EXPECT_EQ(validate_lock(lock).error().kind(), Kind::UnsatisfiedUsage);
    // The failed validation still logged its warning, so the version is looked at before the
    // unsatisfied usage ends the check.
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST(ValidateLock, WarnsOfExactlyTheVersionsTheSemanticVersionParserRefuses) {
    // The long major numbers straddle the 64-bit limits: nineteen nines exceed the signed maximum
    // but fit the unsigned one, and twenty nines fit neither. The other entries vary leading
    // zeros, the number of parts, stray dots, spaces and letters.
    const std::string versions[] = {
        "0.0.0", "1.2.3", "10.20.30", "999999999999999999.0.1", "9999999999999999999.0.0", "99999999999999999999.0.0",
        "1.2.3-rc.1", "1.2.3+build", "01.2.3", "1.02.3", "1.2.03", "1.2", "1.2.3.4", "1..3", ".1.2.3", "1.2.3.",
        "v1.2.3", " 1.2.3", "1.2.3 ", "1.2.x", "", "1.2.-3",
    };
    for (const std::string& version : versions) {
        SCOPED_TRACE(version);
        Lock lock = lock_of({project("a")});
        lock.projects[0].version = version;
        CapturedLog log;
        EXPECT_TRUE(validate_lock(lock).has_value());
        // The parser decides the expected count, so the list need not mark which versions are
        // valid. A new capture in each turn keeps the count to this one version.
        EXPECT_EQ(log.messages().size(), platform::semver::Version::parse(version).has_value() ? 0u : 1u);
    }
}

} // namespace
} // namespace bundra::lock
