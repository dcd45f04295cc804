/*
 * Checks what leaves a lock when the working project gives up one usage. `prune_lock_unreachable`
 * finds the working project by publisher and name among the roots, strikes the usage there, and
 * drops the projects no longer reached from any root, changing the lock in place and returning the
 * dropped ones. An absent result means no working project was found; an empty list means nothing
 * was dropped. Several tests validate the lock afterwards, because a remaining usage of a dropped
 * project would make it unreadable.
 */
#include "core/lock/prune_lock.hpp"
#include "core/lock/validate_lock.hpp"
#include "tests/unit/core_lock/lock_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace bundra::lock {
namespace {

using namespace testing;

Project root(std::string name, std::vector<std::string> usages, std::string path = ".") {
    Project p = project(std::move(name), std::move(usages));
    p.publisher = "acme";
    // The single `editable` source is what makes this a root, as long as its path stays within the
    // lock's directory and has no leading `./`.
    p.sources = {editable(std::move(path))};
    return p;
}

Project dependency(std::string name, std::vector<std::string> usages = {}) {
    Project p = project(std::move(name), std::move(usages));
    p.sources = {index_kpar("https://index.example.com/" + p.name + ".kpar")};
    return p;
}

std::vector<std::string> names(const std::vector<Project>& projects) {
    std::vector<std::string> out;
    for (const auto& p : projects)
        out.push_back(p.name);
    return out;
}

// The working project `app` (publisher acme) uses a and b; a uses c.
std::vector<Project> app_lock(std::vector<Project> extra = {}) {
    // The order matters: tests address `app` as `projects[1]`, and dropped projects are listed in
    // lock order, so `c` comes before `a`. Extra projects go at the end.
    std::vector<Project> projects = {dependency("c"), root("app", {"urn:x:a", "urn:x:b"}), dependency("a", {"urn:x:c"}),
                                     dependency("b")};
    projects.insert(projects.end(), extra.begin(), extra.end());
    return projects;
}

TEST(PruneLock, DropsWhatOnlyTheRemovedUsageReached) {
    struct Case {
        const char* name;
        std::vector<Project> projects;
        std::vector<std::string> removed;
        std::vector<std::string> kept;
    };
    // In the first case `app` gives up `a`; nothing else uses `a`, and only `a` used `c`, so both
    // go while `b` stays. With `member` as a second root using `a`, both stay. In the three cases
    // with an editable project that is no root, its usage of `a` protects nothing and the project
    // itself is dropped.
    const std::vector<Case> cases = {
        {"a usage and what only it reaches", app_lock(), {"c", "a"}, {"app", "b"}},
        {"another root still uses it",
         app_lock({root("member", {"urn:x:a"}, "members/m/")}),
         {},
         {"c", "app", "a", "b", "member"}},
        {"a leftover nothing uses goes too", app_lock({dependency("stale")}), {"c", "a", "stale"}, {"app", "b"}},
        {"a root outside the lock's directory is no root",
         app_lock({root("other", {"urn:x:a"}, "../other")}),
         {"c", "a", "other"},
         {"app", "b"}},
        {"a root with a leading dot is no root",
         app_lock({root("dot", {"urn:x:a"}, "./dot")}),
         {"c", "a", "dot"},
         {"app", "b"}},
        {"an editable project with a second source is no root",
         app_lock({[] {
             Project p = root("two", {"urn:x:a"}, "two");
             p.sources.push_back(local_src("two"));
             return p;
         }()}),
         {"c", "a", "two"},
         {"app", "b"}},
        {"reached through a kept dependency",
         app_lock({root("member", {"urn:x:b"}, "m"), dependency("d")}),
         {"c", "a", "d"},
         {"app", "b", "member"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lock lock = lock_of(c.projects);
        // A fixture that was already inconsistent would make the validation after pruning
        // meaningless.
        ASSERT_TRUE(validate_lock(lock).has_value());
        const auto removed = prune_lock_unreachable(lock, "acme", "app", "urn:x:a");
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(names(*removed), c.removed);
        EXPECT_EQ(names(lock.projects), c.kept);
        const auto app =
            std::find_if(lock.projects.begin(), lock.projects.end(), [](const Project& p) { return p.name == "app"; });
        ASSERT_NE(app, lock.projects.end());
        EXPECT_EQ(app->usages, std::vector<std::string>{"urn:x:b"});
        EXPECT_TRUE(validate_lock(lock).has_value());
    }
}

TEST(PruneLock, NoWorkingProjectOrNoSuchUsageLeavesTheLockAlone) {
    struct Case {
        const char* name;
        std::vector<Project> projects;
        std::optional<std::string_view> publisher;
        std::string project_name;
        std::string usage;
        // Tells the two outcomes apart: false expects no result, true a result with an empty list.
        bool has_working_project;
    };
    // `App` shows that names are compared with case. In the fourth case name and publisher match,
    // but an index source makes `app` no root. In the last, `urn:x:c` is used by `a` and not by
    // `app` itself, so there is nothing to strike.
    const std::vector<Case> cases = {
        {"empty lock", {}, "acme", "app", "urn:x:a", false},
        {"other name", app_lock(), "acme", "App", "urn:x:a", false},
        {"publisher absent, the entry has one", app_lock(), std::nullopt, "app", "urn:x:a", false},
        {"the working project is not a root",
         {dependency("app", {"urn:x:a"}), dependency("a")},
         std::nullopt,
         "app",
         "urn:x:a",
         false},
        {"usage not listed", app_lock(), "acme", "app", "urn:x:c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lock lock = lock_of(c.projects);
        const Lock before = lock;
        const auto removed = prune_lock_unreachable(lock, c.publisher, c.project_name, c.usage);
        EXPECT_EQ(removed.has_value(), c.has_working_project);
        if (removed) {
            EXPECT_TRUE(removed->empty());
        }
        EXPECT_EQ(lock, before);
    }
}

TEST(PruneLock, AnAbsentPublisherMatchesOnlyAnAbsentOne) {
    Lock lock = lock_of(app_lock());
    lock.projects[1].publisher.reset();
    // The failed call must leave the lock as it was, since the next call prunes the same one.
    EXPECT_FALSE(prune_lock_unreachable(lock, "acme", "app", "urn:x:a").has_value());
    const auto removed = prune_lock_unreachable(lock, std::nullopt, "app", "urn:x:a");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(names(*removed), (std::vector<std::string>{"c", "a"}));
}

// A usage listed twice is struck entirely; a copy left behind would name a dropped project and
// the lock would no longer read back.
TEST(PruneLock, EveryCopyOfTheRemovedUsageGoes) {
    Lock lock = lock_of(app_lock());
    lock.projects[1].usages = {"urn:x:a", "urn:x:b", "urn:x:a"};
    const auto removed = prune_lock_unreachable(lock, "acme", "app", "urn:x:a");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(names(*removed), (std::vector<std::string>{"c", "a"}));
    // `app` has moved from index 1 to 0 because `c` was dropped in front of it.
    EXPECT_EQ(lock.projects.at(0).usages, std::vector<std::string>{"urn:x:b"});
    EXPECT_TRUE(validate_lock(lock).has_value());
}

// Two roots share the working project's publisher and name (the later one is the working
// project): the earlier one's dependencies stay, or the lock would no longer read back.
TEST(PruneLock, AnEarlierRootWithTheSameNameKeepsItsDependencies) {
    Project twin = root("app", {"urn:x:a"}, "twin");
    // Both projects are named `app`, so without its own identifier the twin would repeat
    // `urn:x:app`, which validation refuses as a collision.
    twin.identifiers = {"urn:x:twin"};
    Lock lock = lock_of({twin, dependency("a", {"urn:x:c"}), dependency("c"), root("app", {"urn:x:a"}, "app")});
    const auto removed = prune_lock_unreachable(lock, "acme", "app", "urn:x:a");
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->empty());
    EXPECT_EQ(lock.projects.at(0).usages, std::vector<std::string>{"urn:x:a"});
    // The usage is struck from the later `app` even though `a` and `c` stay, held by the twin.
    EXPECT_TRUE(lock.projects.at(3).usages.empty());
    EXPECT_TRUE(validate_lock(lock).has_value());
}

} // namespace
} // namespace bundra::lock
