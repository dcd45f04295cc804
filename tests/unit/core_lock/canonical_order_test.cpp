#include "core/lock/lock.hpp"
#include "core/lock/lock_source_format.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <vector>

namespace bundra::lock {
namespace {

using namespace testing;

std::vector<std::string> names_and_versions(const Lock& lock) {
    std::vector<std::string> out;
    for (const auto& p : lock.projects)
        out.push_back(p.name + "@" + p.version);
    return out;
}

Project named(std::string name, std::string version, std::vector<std::string> exports = {},
              std::vector<std::string> identifiers = {}) {
    Project p;
    p.name = std::move(name);
    p.version = std::move(version);
    p.exports = std::move(exports);
    p.identifiers = std::move(identifiers);
    return p;
}

TEST(CanonicalOrder, ProjectsSortByNameExportsIdentifiersThenVersionText) {
    struct Case {
        const char* name;
        std::vector<Project> projects;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"name", {named("b", "1.0.0"), named("a", "2.0.0")}, {"a@2.0.0", "b@1.0.0"}},
        {"version as text",
         {named("p", "1.9.0"), named("p", "1.10.0"), named("p", "10.0.0"), named("p", "2.0.0")},
         {"p@1.10.0", "p@1.9.0", "p@10.0.0", "p@2.0.0"}},
        {"exports before version, a prefix first",
         {named("p", "1.0.0", {"A", "B"}), named("p", "2.0.0", {"A"})},
         {"p@2.0.0", "p@1.0.0"}},
        {"identifiers before version, kept in their own order",
         {named("p", "1.0.0", {}, {"urn:b", "urn:a"}), named("p", "2.0.0", {}, {"urn:a", "urn:z"})},
         {"p@2.0.0", "p@1.0.0"}},
        {"bytes compare unsigned", {named("\xC3\xA9", "1.0.0"), named("z", "1.0.0")}, {"z@1.0.0", "\xC3\xA9@1.0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names_and_versions(canonicalize_lock(lock_of(c.projects))), c.expected);
    }
}

TEST(CanonicalOrder, PublisherUsagesAndSourcesTakeNoPartSoTheSortIsStable) {
    Project first = named("p", "1.0.0");
    first.publisher = "z";
    first.usages = {"urn:z"};
    first.sources = {remote_git("https://z.example/r.git")};
    Project second = named("p", "1.0.0");
    second.publisher = "a";
    const Lock sorted = canonicalize_lock(lock_of({first, second}));
    EXPECT_EQ(sorted.projects[0].publisher, "z");
    EXPECT_EQ(sorted.projects[1].publisher, "a");
}

TEST(CanonicalOrder, ListsInsideAProjectSortButIdentifiersStay) {
    Project p = named("p", "1.0.0", {"B", "A"}, {"urn:b", "urn:a"});
    p.usages = {"urn:y", "urn:x", "urn:x"};
    p.sources = {remote_git("https://example.com/r.git"), index_kpar("https://example.com/i.kpar"), local_src("a")};
    const Project sorted = canonicalize_lock(lock_of({p})).projects.at(0);
    EXPECT_EQ(sorted.exports, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(sorted.identifiers, (std::vector<std::string>{"urn:b", "urn:a"}));
    EXPECT_EQ(sorted.usages, (std::vector<std::string>{"urn:x", "urn:x", "urn:y"})); // duplicates stay
    EXPECT_EQ(sorted.sources, (std::vector<Source>{local_src("a"), index_kpar("https://example.com/i.kpar"),
                                                   remote_git("https://example.com/r.git")}));
}

TEST(CanonicalOrder, SourceOrder) {
    using std::weak_ordering;
    struct Case {
        const char* name;
        Source a;
        Source b;
        weak_ordering expected;
    };
    const std::vector<Case> cases = {
        {"variant decides first", editable("z"), local_src("a"), weak_ordering::less},
        {"index archive before remote tree", index_kpar("https://z"), remote_src("https://a"), weak_ordering::less},
        {"paths by components: a/b before a-b", local_src("a/b"), local_src("a-b"), weak_ordering::less},
        {"repeated separators and inner dots do not count", local_src("a//b"), local_src("a/./b"),
         weak_ordering::equivalent},
        {"a leading dot before a parent before a name", editable("./x"), editable("../x"), weak_ordering::less},
        {"a parent before a name", editable("../x"), editable("a"), weak_ordering::less},
        {"a path that is a prefix first", local_kpar("a"), local_kpar("a/b"), weak_ordering::less},
        {"then the checksum", local_src("a", kDigestB), local_src("a", kDigestA), weak_ordering::greater},
        {"same URL: size as a number", remote_kpar("https://x", 9, kDigestB), remote_kpar("https://x", 10, kDigestA),
         weak_ordering::less},
        {"same URL and size: digest", remote_kpar("https://x", 9, kDigestB), remote_kpar("https://x", 9, kDigestA),
         weak_ordering::greater},
        {"URLs as text", remote_git("https://a/b"), remote_git("https://a-b"), weak_ordering::greater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source_order(c.a, c.b), c.expected);
    }
}

// Lowering comes after the sort: "B…" sorts before "a…" as bytes and stays first once lowered.
TEST(CanonicalOrder, DigestsAreLoweredAfterSortingAndNothingElseIs) {
    const std::string upper = "B" + std::string(63, 'F');
    Project p = named("p", "1.0.0");
    p.sources = {local_kpar("Dir/P.kpar", 1, kDigestA), local_kpar("Dir/P.kpar", 1, upper),
                 remote_src("https://Example.com/Src/", "ABCdef"), remote_git("https://Example.com/R.git")};
    const Lock sorted = canonicalize_lock(lock_of({p}));
    EXPECT_EQ(sorted.projects[0].sources, (std::vector<Source>{local_kpar("Dir/P.kpar", 1, "b" + std::string(63, 'f')),
                                                               local_kpar("Dir/P.kpar", 1, kDigestA),
                                                               remote_src("https://Example.com/Src/", "abcdef"),
                                                               remote_git("https://Example.com/R.git")}));
}

// Once the digests are small letters, the canonical form is a fixed point and writes the same text.
TEST(CanonicalOrder, CanonicalizingAgainChangesNothing) {
    Project p = named("p", "1.0.0", {"B", "A"});
    p.usages = {"urn:y", "urn:x"};
    p.sources = {local_kpar("p.kpar", 1, kDigestB), local_kpar("p.kpar", 1, kDigestA), editable(".")};
    const Lock once = canonicalize_lock(lock_of({named("z", "1.0.0"), p}));
    EXPECT_EQ(canonicalize_lock(once), once);
    EXPECT_EQ(*lock_to_toml(once), *lock_to_toml(canonicalize_lock(once)));
}

} // namespace
} // namespace bundra::lock
