/*
 * Checks how the editable entries of an environment manifest are brought in line with a lock. Each
 * case gives a manifest and the locked projects, runs the refresh on the manifest in place, and
 * compares the returned flag and the entries left. The builders below derive name, version,
 * identifier and path from the same few arguments, so that an entry and a locked project of one
 * name agree unless a case makes them differ.
 */
#include "core/operations/sync/refresh_editable_entries.hpp"

#include "tests/unit/core_lock/lock_fixtures.hpp"

#include "core/env/env_entry_queries.hpp"
#include "core/env/local_directory_env.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

// An installed entry, not marked editable: the refresh is expected to leave it in the manifest.
env::EnvProject refresh_lib_entry(std::string name) {
    env::EnvProject entry;
    entry.name = name;
    entry.version = "1.0.0";
    entry.path = "lib/" + name;
    entry.identifiers = {"urn:x:" + name};
    return entry;
}

// The entry the refresh makes of `lock::testing::project(name, usages)` at `path`.
env::EnvProject refresh_own_entry(std::string name, std::string path, std::vector<std::string> usages = {}) {
    // The fields have to equal what the refresh builds from the lock, identifier and version
    // included; otherwise the cases that expect no change would report one.
    env::EnvProject entry;
    entry.name = name;
    entry.version = "1.0.0";
    entry.path = std::move(path);
    entry.identifiers = {"urn:x:" + name};
    entry.usages = platform::text::PackedTexts(usages);
    entry.editable = true;
    return entry;
}

// The given source replaces whatever the fixture set, so it alone decides whether the project
// counts as editable.
lock::Project refresh_locked(std::string name, lock::Source source, std::vector<std::string> usages = {}) {
    lock::Project project = lock::testing::project(std::move(name), std::move(usages));
    project.sources = {std::move(source)};
    return project;
}

// Shortens entries to their names so that order and kind can be compared at once: an installed `a`
// followed by an editable `app` gives `a`, `app*`.
std::vector<std::string> refresh_entry_names(const std::vector<env::EnvProject>& entries) {
    std::vector<std::string> shown;
    for (const env::EnvProject& entry : entries)
        shown.push_back(entry.name + (entry.editable ? "*" : ""));
    return shown;
}

// One manifest and lock with the outcome expected of them. `changed` is what the refresh must
// return.
struct RefreshCase {
    const char* name;
    std::vector<env::EnvProject> before;
    std::vector<lock::Project> lock;
    bool changed;
    std::vector<std::string> after; // names, `*` marking the user's own entries
};

// The user's own entries are rebuilt at the end of the manifest from the lock; where they are
// there already, in order and alike, the manifest is left as it is and the refresh says so.
TEST(RefreshEditableEntries, RebuildsOnlyWhatDiffers) {
    // Locked from an index archive, so it never yields an editable entry.
    const lock::Project lib_a = refresh_locked("a", lock::testing::index_kpar("https://i.example/a.kpar"));
    // Order counts as a difference: `app*`, `a` becomes `a`, `app*` though the entries are alike.
    // So do fields: with usages `urn:x:a` in the lock and none in the manifest, the entry is
    // rebuilt under the same name and place. Where the lock does not name `a`, its installed entry
    // still stays, as the refresh replaces editable entries and does not prune the others.
    const std::vector<RefreshCase> cases = {
        {"already there",
         {refresh_lib_entry("a"), refresh_own_entry("app", "app", {"urn:x:a"})},
         {refresh_locked("app", lock::testing::editable("app"), {"urn:x:a"}), lib_a},
         false,
         {"a", "app*"}},
        {"the working project's own `.`",
         {refresh_lib_entry("a"), refresh_own_entry("app", ".")},
         {refresh_locked("app", lock::testing::editable("."))},
         false,
         {"a", "app*"}},
        {"none either side", {refresh_lib_entry("a")}, {lib_a}, false, {"a"}},
        {"not at the end",
         {refresh_own_entry("app", "app"), refresh_lib_entry("a")},
         {refresh_locked("app", lock::testing::editable("app")), lib_a},
         true,
         {"a", "app*"}},
        {"other usages",
         {refresh_lib_entry("a"), refresh_own_entry("app", "app")},
         {refresh_locked("app", lock::testing::editable("app"), {"urn:x:a"})},
         true,
         {"a", "app*"}},
        {"another path",
         {refresh_own_entry("app", "old")},
         {refresh_locked("app", lock::testing::editable("app"))},
         true,
         {"app*"}},
        {"no longer editable", {refresh_lib_entry("a"), refresh_own_entry("old", "old")}, {lib_a}, true, {"a"}},
        {"new",
         {refresh_lib_entry("a")},
         {lib_a, refresh_locked("app", lock::testing::editable("app"))},
         true,
         {"a", "app*"}},
        {"in another order",
         {refresh_own_entry("two", "two"), refresh_own_entry("one", "one")},
         {refresh_locked("one", lock::testing::editable("one")), refresh_locked("two", lock::testing::editable("two"))},
         true,
         {"one*", "two*"}},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing on disk is needed: the base of the entries' paths is the environment's parent.
        env::LocalDirectoryEnvironment env{
            "/nonexistent/base/.bundra", {std::string(env::env_manifest_version), c.before}, ""};
        // The environment directory is `/nonexistent/base/.bundra`, so its parent equals the
        // project root passed here, and paths such as `app` mean the same on both sides.
        const bool changed =
            refresh_editable_entries(env.manifest.project, env::editable_entry_base(env),
                                     lock::testing::lock_of(c.lock).projects, "/nonexistent/base", nullptr);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(refresh_entry_names(env.manifest.project), c.after);
        // Names alone would miss a rewritten field, so an unchanged manifest is compared entry by
        // entry in full.
        if (!changed) {
            EXPECT_EQ(env.manifest.project, c.before);
        }
    }
}

} // namespace
} // namespace bundra::operations
