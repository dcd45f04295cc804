#include "core/operations/sync/run_sync.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/local_env_create.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/operations/log_targets.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundra::operations {
namespace {

using env::install_test::info_lines;
using env::testing::LogCapture;
using namespace sync_test;
namespace fs = std::filesystem;

std::vector<std::string> warn_lines(const LogCapture& log) {
    std::vector<std::string> lines;
    for (std::string& line : log.lines())
        if (line.starts_with("WARN ")) lines.push_back(std::move(line));
    return lines;
}

std::string damage_line(std::string_view name, std::string_view damage) {
    return fmt::format("WARN {}: `urn:acme:{}` 1.0.0 in `lib/acme.{}_1.0.0` is damaged: {}; installing it again",
                       log_targets::sync, name, name, damage);
}

// The file's status-change time: no call can set it, so it tells when the file last changed.
timespec changed_at(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ctim;
}

bool earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The record replaced by bytes of its length that are no JSON, as a write cut short can leave it.
void garble(const std::string& dir, const char* record) {
    write_file(dir, record, std::string(fs::file_size(join(dir, record)), 'x'));
}

class SyncDamagedEntriesTest : public SyncWorldTest {
protected:
    // Beside the project, never to be read or changed through a link planted in the environment.
    platform::fs::TempDir outside_temp = platform::fs::TempDir::create().value();
    std::string outside = platform::fs::fs_canonicalize(outside_temp.path()).value();
    platform::fs::TempDir clock_dir = platform::fs::TempDir::create().value(); // a file written there tells the time

    std::string entry_dir(std::string_view name) const { return join(env_dir, fmt::format("lib/acme.{}_1.0.0", name)); }

    // `env.toml` given the modification time `when`, its text left alone.
    void date_manifest(const timespec& when) const {
        const timespec times[2] = {{0, UTIME_OMIT}, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, join(env_dir, "env.toml").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // `env.toml` touched until its times are past `when`, as a later write of it would leave them.
    void date_manifest_after(const timespec& when) const {
        const std::string path = join(env_dir, "env.toml");
        while (!earlier(when, changed_at(path)))
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW), 0);
    }
    // `env.toml` touched until it is later than anything changed so far, as a write of it now would.
    void settle_manifest() const {
        write_file(clock_dir.path(), "clock", "");
        date_manifest_after(changed_at(join(clock_dir.path(), "clock")));
    }
};

// Each damage to an installed copy that `env.toml` still records is noticed by the next sync,
// which names the entry and why on one line and installs it again as it was; a link planted in
// the environment is never followed, and what it leads to stays as it was. An undamaged
// environment still has nothing to do.
TEST_F(SyncDamagedEntriesTest, ADamagedCopyIsNamedAndInstalledAgain) {
    SyncOutcome first;
    auto installed = run(first);
    ASSERT_TRUE(installed) << chain_of(installed);
    const std::string recorded = manifest();
    // An outside copy good enough to pass the check, were the link followed.
    write_named(join(outside, "copy"), "packed");
    write_file(outside, "secret", "{\"token\": \"not to be read\"}");
    const auto outside_before = env::install_test::tree_of(outside);

    struct Case {
        std::string name; // the entry damaged; none: nothing is
        std::function<void(const std::string& dir)> damage;
        std::string reason;
        bool manifest_written_after = false; // `env.toml` written again once the copy was damaged
    };
    const auto remove = [](const std::string& path) { fs::remove_all(path); };
    const std::vector<Case> cases = {
        {"", [](const std::string&) {}, ""},
        {"packed", remove, "its directory is missing"},
        {"local",
         [&](const std::string& dir) {
             remove(dir);
             write_file(std::string(*platform::fs::parent(dir)), std::string(*platform::fs::file_name(dir)), "not a directory");
         },
         "its directory is not a directory"},
        {"packed",
         [&](const std::string& dir) {
             remove(dir);
             fs::create_directory_symlink(join(outside, "copy"), dir);
         },
         "its directory is a symbolic link"},
        {"remote", [](const std::string& dir) { fs::resize_file(join(dir, ".project.json"), 0); },
         "`.project.json` is empty"},
        {"packed", [&](const std::string& dir) { remove(join(dir, ".meta.json")); }, "`.meta.json` is missing"},
        // A power loss can leave a file of its length with nothing written in it.
        {"packed",
         [](const std::string& dir) {
             const std::string path = join(dir, ".project.json");
             const auto size = fs::file_size(path);
             write_file(dir, ".project.json", std::string(size, '\0'));
         },
         "`.project.json` does not hold a JSON object"},
        {"packed",
         [](const std::string& dir) { fs::resize_file(join(dir, ".project.json"), std::uintmax_t{1} << 30); },
         fmt::format("`.project.json` is larger than the limit of {} bytes", model::project_file_limit())},
        {"local",
         [&](const std::string& dir) {
             remove(join(dir, ".project.json"));
             fs::create_symlink(join(outside, "secret"), join(dir, ".project.json"));
         },
         "`.project.json` is a symbolic link"},
        // A change in the clock tick of the manifest's write bears its time, and is looked at.
        {"remote",
         [&](const std::string& dir) {
             garble(dir, ".meta.json");
             date_manifest(changed_at(join(dir, ".meta.json")));
         },
         "`.meta.json` does not hold a JSON object"},
        // A manifest dated ahead by hand hides no later change.
        {"local",
         [&](const std::string& dir) {
             date_manifest({changed_at(join(env_dir, "env.toml")).tv_sec + 86400, 0});
             garble(dir, ".project.json");
         },
         "`.project.json` does not hold a JSON object"},
        // A copy damaged before the manifest was last written, then moved in: its records are
        // older than the manifest, its directory is not.
        {"packed",
         [&](const std::string& dir) {
             const std::string planted = join(world.root, "planted");
             fs::copy(dir, planted, fs::copy_options::recursive);
             garble(planted, ".meta.json");
             date_manifest_after(changed_at(join(planted, ".meta.json")));
             remove(dir);
             fs::rename(planted, dir);
         },
         "`.meta.json` does not hold a JSON object"},
        // Opened without waiting: a pipe under the name cannot hold the sync.
        {"packed",
         [&](const std::string& dir) {
             remove(join(dir, ".meta.json"));
             ASSERT_EQ(::mkfifo(join(dir, ".meta.json").c_str(), 0600), 0);
         },
         "`.meta.json` is not a regular file"},
        // What an entry of `lib` is, is asked every time, whenever it changed.
        {"packed",
         [&](const std::string& dir) {
             remove(dir);
             fs::create_directory_symlink(join(outside, "copy"), dir);
         },
         "its directory is a symbolic link", true},
        {"remote", remove, "its directory is missing", true},
    };
    // Each case twice: as the sync before left the environment, and with `lib` and every copy
    // older than `env.toml` before the damage (all of `lib` is then listed once, not asked of entry
    // by entry).
    for (const bool settled : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name.empty() ? std::string("undamaged") : c.reason) + (settled ? ", settled" : ""));
        const std::string dir = c.name.empty() ? "" : entry_dir(c.name);
        const auto copy_before = c.name.empty() ? std::map<std::string, std::string>{} : env::install_test::tree_of(dir);
        if (settled) settle_manifest();
        c.damage(dir);
        if (c.manifest_written_after) settle_manifest();
        LogCapture log;
        SyncOutcome outcome;
        auto synced = run(outcome);
        ASSERT_TRUE(synced) << chain_of(synced);
        if (c.name.empty()) {
            EXPECT_EQ(warn_lines(log), std::vector<std::string>{});
            EXPECT_EQ(outcome.installed, std::vector<SyncedProject>{});
            EXPECT_EQ(info_lines(log).back(),
                      fmt::format("INFO {}:              nothing to do: env is already up to date", log_targets::sync));
            continue;
        }
        EXPECT_EQ(warn_lines(log), std::vector<std::string>{damage_line(c.name, c.reason)});
        EXPECT_EQ(outcome.installed, (std::vector<SyncedProject>{{"urn:acme:" + c.name, "1.0.0"}}));
        EXPECT_EQ(outcome.kept.size(), 3u);
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(env::install_test::tree_of(dir), copy_before);
        EXPECT_EQ(manifest(), recorded);
        EXPECT_EQ(env::install_test::tree_of(outside), outside_before);
    }
}

// `lib` may be a link that stays in the project: the entries are checked through it and kept.
// One leading outside is refused before anything there is read, and it stays as it was.
TEST_F(SyncDamagedEntriesTest, EntriesAreCheckedThroughLibOnlyWhereItStaysInTheProject) {
    SyncOutcome first;
    auto installed = run(first);
    ASSERT_TRUE(installed) << chain_of(installed);
    const std::string lib = join(env_dir, "lib");
    std::string real_lib = lib;
    for (const std::string& moved_to : {join(world.root, "kept-lib"), join(outside, "lib")}) {
        const bool leads_outside = moved_to.starts_with(outside);
        SCOPED_TRACE(leads_outside ? "outside" : "inside");
        fs::rename(real_lib, moved_to);
        real_lib = moved_to;
        fs::remove(lib);
        fs::create_directory_symlink(moved_to, lib);
        const auto before = env::install_test::tree_of(moved_to);
        LogCapture log;
        SyncOutcome outcome;
        auto synced = run(outcome);
        EXPECT_EQ(warn_lines(log), std::vector<std::string>{});
        EXPECT_EQ(env::install_test::tree_of(moved_to), before);
        if (leads_outside) {
            ASSERT_FALSE(synced);
            EXPECT_TRUE(chain_of(synced).contains("is a symbolic link to")) << chain_of(synced);
            EXPECT_TRUE(chain_of(synced).contains("outside the project")) << chain_of(synced);
            continue;
        }
        ASSERT_TRUE(synced) << chain_of(synced);
        EXPECT_EQ(outcome.installed, std::vector<SyncedProject>{});
        EXPECT_EQ(info_lines(log).back(),
                  fmt::format("INFO {}:              nothing to do: env is already up to date", log_targets::sync));
    }
}

// An entry recorded elsewhere than directly in `lib` (a manifest written by hand) is checked
// beneath the environment directory the same way: kept while sound, installed again in its
// place when damaged.
TEST_F(SyncDamagedEntriesTest, AnEntryOutsideLibIsCheckedInPlace) {
    SyncOutcome first;
    auto installed = run(first);
    ASSERT_TRUE(installed) << chain_of(installed);
    fs::create_directories(join(env_dir, "own"));
    for (const char* name : {"local", "packed"}) {
        auto entry = std::ranges::find(env.manifest.project, name, &env::EnvProject::name);
        ASSERT_NE(entry, env.manifest.project.end());
        entry->path = fmt::format("own/{}", name);
        fs::rename(entry_dir(name), join(env_dir, entry->path));
    }
    ASSERT_TRUE(env::write_env_toml_file(env));
    const auto copy = env::install_test::tree_of(join(env_dir, "own/packed"));
    fs::remove(join(env_dir, "own/packed/.meta.json"));

    LogCapture log;
    SyncOutcome outcome;
    auto synced = run(outcome);
    ASSERT_TRUE(synced) << chain_of(synced);
    EXPECT_EQ(warn_lines(log),
              std::vector<std::string>{fmt::format("WARN {}: `urn:acme:packed` 1.0.0 in `own/packed` is damaged: "
                                                   "`.meta.json` is missing; installing it again",
                                                   log_targets::sync)});
    EXPECT_EQ(outcome.installed, (std::vector<SyncedProject>{{"urn:acme:packed", "1.0.0"}}));
    EXPECT_EQ(std::ranges::count(outcome.kept, SyncedProject{"urn:acme:local", "1.0.0"}), 1);
    EXPECT_EQ(env::install_test::tree_of(join(env_dir, "own/packed")), copy);
}

} // namespace
} // namespace bundra::operations
