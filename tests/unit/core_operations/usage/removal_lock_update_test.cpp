/*
 * These tests cover what happens to the lockfile once a usage has been taken out of the working
 * project. Each one prepares `.project.json` and `bundra-lock.toml` in a temporary directory,
 * calls `update_lockfile_after_removal` with the removed identifier, and checks which alternative
 * of the result comes back, what the file then holds and, in some tests, what was logged. Locks
 * are built in memory and turned into text by the real writer, so expected files follow its
 * format.
 */
#include "core/operations/usage/removal_lock_update.hpp"

#include "core/lock/lockfile_reader.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "tests/unit/core_operations/usage/usage_edit_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace usage_edit_test;
using platform::log::Level;
using Update = RemovalLockUpdate;

constexpr std::string_view lock_update_target = "bundra::commands::remove";

// A project locked from the index, identified as `urn:x:{name}`.
lock::Project indexed(std::string name, std::vector<std::string> usages = {}) {
    // The identifier is what links projects: a usage `urn:x:c` in one project leads to the project
    // named `c`. The name is copied, not moved, because the identifier and the source address are
    // built from it afterwards.
    lock::Project project;
    project.name = name;
    project.version = "1.0.0";
    project.identifiers = {"urn:x:" + name};
    project.usages = platform::text::PackedTexts(usages);
    project.sources = {
        lock::Source{lock::Source::IndexKpar{"https://index.example/" + name + ".kpar", 10, std::string(64, 'a')}}};
    return project;
}

// An editable project in the lock's directory: a root whose usages keep projects locked.
lock::Project root(std::string name, std::optional<std::string> publisher, std::vector<std::string> usages,
                   std::string path) {
    // Starts from an indexed project and replaces its source, so a root also gets version `1.0.0`
    // and an identifier such as `urn:x:app`. The editable source is what makes it a root.
    lock::Project project = indexed(std::move(name), std::move(usages));
    project.publisher = std::move(publisher);
    project.sources = {lock::Source{lock::Source::Editable{std::move(path)}}};
    return project;
}

std::string toml_of(std::vector<lock::Project> projects) {
    lock::Lock lock = lock::new_lock();
    lock.projects = std::move(projects);
    return lock::lock_to_toml(lock).value();
}

std::vector<std::string> names(const std::vector<lock::Project>& projects) {
    std::vector<std::string> out;
    for (const auto& project : projects)
        out.push_back(project.name);
    return out;
}

// The working project `app` (publisher acme) uses a and b; a uses c.
class RemovalLockUpdateTest : public ProjectDir {
protected:
    std::string lockfile = work / "bundra-lock.toml";

    // Name and publisher must both match the `app` root in the lock, or the working project is not
    // found there.
    void SetUp() override { write_info(R"({"name": "app", "publisher": "acme", "version": "1.0.0"})"); }
    void write_lock(std::vector<lock::Project> extra = {}) const {
        // The graph is app to a and b, and a to c. Tests pass extra roots to keep some of these
        // projects in use.
        std::vector<lock::Project> projects = {
            indexed("a", {"urn:x:c"}), root("app", "acme", {"urn:x:a", "urn:x:b"}, "."), indexed("b"), indexed("c")};
        projects.insert(projects.end(), extra.begin(), extra.end());
        write_file(work.path(), "bundra-lock.toml", toml_of(std::move(projects)));
    }
};

// What only the removed usage reached leaves the lock, which is written in its own order.
TEST_F(RemovalLockUpdateTest, DropsWhatNoRootReachesAndRewritesTheLockfile) {
    write_lock();
    CapturedLog log;
    // Without `urn:x:a`, `app` reaches only b. Nothing else uses a, so it goes, and c goes with it
    // because only a led there.
    const auto update = update_lockfile_after_removal(work.path(), "urn:x:a");
    ASSERT_TRUE(update.has_value()) << update.error().message();
    const auto* pruned = std::get_if<Update::Pruned>(&*update);
    ASSERT_NE(pruned, nullptr);
    EXPECT_EQ(names(pruned->removed), (std::vector<std::string>{"a", "c"}));
    // The usage is also gone from the `app` entry itself, not just the projects it reached.
    const std::string expected = toml_of({root("app", "acme", {"urn:x:b"}, "."), indexed("b")});
    EXPECT_EQ(read_file(lockfile), expected);
    // The returned lock must describe the same state as the file just written.
    EXPECT_EQ(lock::lock_to_toml(pruned->lock).value(), expected);
    EXPECT_EQ(log.messages(Level::Debug, lock_update_target),
              (std::vector<std::string>{
                  "projects removed from lockfile:", "  publisher: None, name: a, first identifier: Some(\"urn:x:a\")",
                  "  publisher: None, name: c, first identifier: Some(\"urn:x:c\")"}));
}

// The lockfile stays as it is when another root still uses the project, and when the lock does
// not hold the working project at all.
TEST_F(RemovalLockUpdateTest, LeavesTheLockfileWhenNothingIsDropped) {
    // `member` is a second root that uses a, so a stays and, through it, c. As the file is left
    // byte for byte, its `app` entry still lists `urn:x:a`.
    write_lock({root("member", std::nullopt, {"urn:x:a"}, "members/m")});
    const std::string still_used = read_file(lockfile);
    {
        // The block ends this capture before the second half of the test starts its own.
        CapturedLog log;
        const auto update = update_lockfile_after_removal(work.path(), "urn:x:a");
        ASSERT_TRUE(update.has_value()) << update.error().message();
        EXPECT_TRUE(std::holds_alternative<Update::StillUsed>(*update));
        EXPECT_EQ(log.messages(Level::Debug, lock_update_target),
                  std::vector<std::string>{"nothing removed from lockfile; dependency used by other project(s)"});
        EXPECT_EQ(read_file(lockfile), still_used);
    }

    // The name still matches, but the lock has publisher `acme`, so `app` no longer counts as the
    // current project.
    write_info(R"({"name": "app", "publisher": "other", "version": "1.0.0"})");
    write_lock();
    const std::string without_project = read_file(lockfile);
    CapturedLog log;
    const auto update = update_lockfile_after_removal(work.path(), "urn:x:a");
    ASSERT_TRUE(update.has_value()) << update.error().message();
    const auto* missing = std::get_if<Update::WorkingProjectMissing>(&*update);
    ASSERT_NE(missing, nullptr);
    // The lock is handed back whole: a, app, b and c.
    EXPECT_EQ(missing->lock.projects.size(), 4u);
    EXPECT_EQ(log.messages(Level::Warn, lock_update_target),
              std::vector<std::string>{
                  "lockfile was not modified, as it does not contain the current project;\nit is likely corrupt and "
                  "should be regenerated by removing `bundra-lock.toml`\nand recreating it with `bundra lock`"});
    EXPECT_EQ(read_file(lockfile), without_project);
}

// Locking afresh is the caller's: without a lockfile nothing is read or written.
TEST_F(RemovalLockUpdateTest, WithoutALockfileLeavesTheLockingToTheCaller) {
    // With the project information gone too, getting `NoLockfile` shows that the missing lockfile
    // is noticed before that information is needed.
    std::filesystem::remove(work / ".project.json");
    const auto update = update_lockfile_after_removal(work.path(), "urn:x:a");
    ASSERT_TRUE(update.has_value()) << update.error().message();
    EXPECT_TRUE(std::holds_alternative<Update::NoLockfile>(*update));
    EXPECT_FALSE(std::filesystem::exists(lockfile));
}

TEST_F(RemovalLockUpdateTest, Failures) {
    // The expected text takes the parser's own error for the same input, so only the line naming
    // the lockfile is fixed here.
    write_file(work.path(), "bundra-lock.toml", "lock_version = \"9\"\n");
    auto update = update_lockfile_after_removal(work.path(), "urn:x:a");
    ASSERT_FALSE(update.has_value());
    EXPECT_EQ(platform::format_error_chain(update.error()),
              fmt::format("invalid lockfile `{}`:\n{}", lockfile,
                          platform::format_error_chain(lock::parse_lockfile("lock_version = \"9\"\n").error())));

    std::filesystem::remove(lockfile);
    // A directory at the lockfile's path exists but cannot be read as a file, which must give a
    // read error and not `NoLockfile`.
    std::filesystem::create_directory(lockfile);
    update = update_lockfile_after_removal(work.path(), "urn:x:a");
    ASSERT_FALSE(update.has_value());
    EXPECT_TRUE(std::holds_alternative<RemovalLockError::Read>(update.error().variant()));
    EXPECT_TRUE(platform::format_error_chain(update.error())
                    .starts_with(fmt::format("failed to read lockfile `{}`: ", lockfile)))
        << platform::format_error_chain(update.error());

    // With a valid lockfile in place, the project information is needed to find the working
    // project, so its absence is now an error.
    std::filesystem::remove(lockfile);
    write_lock();
    std::filesystem::remove(work / ".project.json");
    update = update_lockfile_after_removal(work.path(), "urn:x:a");
    ASSERT_FALSE(update.has_value());
    EXPECT_EQ(platform::format_error_chain(update.error()), "unable to find interchange project in current directory");
}

} // namespace
} // namespace bundra::operations
