#include "core/operations/sync/run_sync.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/entry_check_mark.hpp"
#include "core/env/env_removal.hpp"
#include "core/env/local_env_create.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/operations/log_targets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

std::int64_t nanos_of(const timespec& at) { return std::int64_t{at.tv_sec} * 1'000'000'000 + at.tv_nsec; }

// Waits until the clock files are dated by has passed `at`: whatever changes next bears a later
// time.
void tick_past(const timespec& at) {
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && !earlier(at, now);)
        continue;
}

class SyncDamagedEntriesTest : public SyncWorldTest {
protected:
    // Beside the project, never to be read or changed through a link planted in the environment.
    platform::fs::TempDir outside_temp = platform::fs::TempDir::create().value();
    std::string outside = platform::fs::fs_canonicalize(outside_temp.path()).value();
    platform::fs::TempDir clock_dir = platform::fs::TempDir::create().value(); // a file written there tells the time

    std::string entry_dir(std::string_view name) const { return join(env_dir, fmt::format("lib/acme.{}_1.0.0", name)); }
    std::string manifest_path() const { return join(env_dir, "env.toml"); }

    // Now, as the file system dates a change.
    timespec file_clock() const {
        write_file(clock_dir.path(), "clock", "");
        return changed_at(join(clock_dir.path(), "clock"));
    }
    // The mark of a whole check written by hand, the clocks as `change` leaves them now: as if a
    // check had found every entry sound then.
    void mark(const std::function<void(env::ClockReading&)>& change = {}) const {
        env::ClockReading now = env::read_clock();
        if (change) change(now);
        write_file(env_dir, std::string(env::kEntryCheckMarkName), env::format_entry_check_mark(now));
    }
    // A mark written by hand once the clock has passed every change so far.
    void mark_after_everything() const {
        tick_past(file_clock());
        mark();
    }
    // `write` repeated until `env.toml`'s times are past `when`, as a write of it after then leaves them.
    void rewrite_manifest_after(const timespec& when, const std::function<void()>& write) const {
        while (!earlier(when, changed_at(manifest_path())))
            write();
    }
    // Every copy and `lib` older than the mark: a sync once the clock has passed them all.
    void settle() {
        tick_past(file_clock());
        SyncOutcome outcome;
        auto synced = run(outcome);
        ASSERT_TRUE(synced) << chain_of(synced);
        ASSERT_EQ(outcome.installed, std::vector<SyncedProject>{});
    }
};

// Each damage to an installed copy that `env.toml` still records is noticed by the next sync,
// which names the entry and why on one line and installs it again as it was; a link planted in
// the environment is never followed, and what it leads to stays as it was. Whatever wrote or
// touched `env.toml` after the damage, and whatever the mark of the last whole check says where
// the clocks do not bear it out, the damage is still found. An undamaged environment still has
// nothing to do.
TEST_F(SyncDamagedEntriesTest, ADamagedCopyIsNamedAndInstalledAgain) {
    SyncOutcome first;
    auto installed = run(first);
    ASSERT_TRUE(installed) << chain_of(installed);
    // An outside copy good enough to pass the check, were the link followed.
    write_named(join(outside, "copy"), "packed");
    write_file(outside, "secret", "{\"token\": \"not to be read\"}");
    const auto outside_before = env::install_test::tree_of(outside);

    struct Case {
        std::string name; // the entry damaged; none: nothing is
        std::function<void(const std::string& dir)> damage;
        std::string reason;
        std::function<void(const std::string& dir)> after{}; // what happens next, before the sync
        std::string uninstalled{}; // an entry taken out after the damage, installed again too
    };
    constexpr std::int64_t hour = std::int64_t{3600} * 1'000'000'000;
    const auto remove = [](const std::string& path) { fs::remove_all(path); };
    const auto garble_project = [](const std::string& dir) { garble(dir, ".project.json"); };
    const auto mark_after = [&](const std::string&) { mark_after_everything(); };
    const auto project_changed = [](const std::string& dir) { return changed_at(join(dir, ".project.json")); };
    const std::string not_json = "`.project.json` does not hold a JSON object";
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
        // Opened without waiting: a pipe under the name cannot hold the sync.
        {"packed",
         [&](const std::string& dir) {
             remove(join(dir, ".meta.json"));
             ASSERT_EQ(::mkfifo(join(dir, ".meta.json").c_str(), 0600), 0);
         },
         "`.meta.json` is not a regular file"},
        // `env.toml` touched, saved by an editor (a new file renamed over it), or written again by
        // an uninstall of another entry once the copy was damaged.
        {"local", garble_project, not_json,
         [&](const std::string& dir) {
             rewrite_manifest_after(project_changed(dir), [&] {
                 ASSERT_EQ(::utimensat(AT_FDCWD, manifest_path().c_str(), nullptr, AT_SYMLINK_NOFOLLOW), 0);
             });
         }},
        {"remote", garble_project, not_json,
         [&](const std::string& dir) {
             rewrite_manifest_after(project_changed(dir), [&] {
                 write_file(env_dir, "env.toml.saved", manifest());
                 fs::rename(join(env_dir, "env.toml.saved"), manifest_path());
             });
         }},
        {"packed", garble_project, not_json,
         [&](const std::string& dir) {
             tick_past(project_changed(dir));
             ASSERT_TRUE(env::remove_iri_from_env(env, "urn:acme:local"));
         },
         "local"},
        // Replaced by a damaged file dated years back, its times kept (`cp -p`).
        {"local",
         [](const std::string& dir) {
             garble(dir, ".project.json");
             const timespec old[2] = {{1577836800, 0}, {1577836800, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, join(dir, ".project.json").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
         },
         not_json},
        // A change in the clock tick of the mark bears its time, and is looked at.
        {"remote", [](const std::string& dir) { garble(dir, ".meta.json"); },
         "`.meta.json` does not hold a JSON object",
         [&](const std::string& dir) {
             mark([&](env::ClockReading& at) { at.wall = nanos_of(changed_at(join(dir, ".meta.json"))); });
         }},
        // A mark the clocks do not bear out, made after the damage, hides none of it: dated ahead
        // of the clock, made in another boot, made before the clock was set back, or damaged.
        {"local", garble_project, not_json,
         [&](const std::string&) { mark([](env::ClockReading& at) { at.wall += 24 * hour; }); }},
        {"packed", garble_project, not_json,
         [&](const std::string&) {
             tick_past(file_clock());
             mark([](env::ClockReading& at) { at.boot = "another-boot"; });
         }},
        {"remote", garble_project, not_json,
         [&](const std::string&) {
             tick_past(file_clock());
             mark([](env::ClockReading& at) { at.offset += hour; });
         }},
        {"local", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             const std::string path = join(env_dir, std::string(env::kEntryCheckMarkName));
             const std::string text = read_file(path);
             write_file(env_dir, std::string(env::kEntryCheckMarkName), text.substr(0, text.size() - 2));
         }},
        // A copy damaged before the last whole check, then moved in: its records are older than
        // the mark, its directory is not.
        {"packed",
         [&](const std::string& dir) {
             const std::string planted = join(world.root, "planted");
             fs::copy(dir, planted, fs::copy_options::recursive);
             garble(planted, ".meta.json");
             mark_after_everything();
             remove(dir);
             fs::rename(planted, dir);
         },
         "`.meta.json` does not hold a JSON object"},
        // What an entry of `lib` is, is asked every time, even of a mark made after it changed.
        {"packed",
         [&](const std::string& dir) {
             remove(dir);
             fs::create_directory_symlink(join(outside, "copy"), dir);
         },
         "its directory is a symbolic link", mark_after},
        {"remote", remove, "its directory is missing", mark_after},
    };
    // Each case twice: as the sync before left the environment, and with `lib` and every copy
    // older than the mark before the damage (all of `lib` is then listed once, not asked of entry
    // by entry).
    for (const bool settled : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name.empty() ? std::string("undamaged") : c.reason) + (settled ? ", settled" : ""));
        const std::string dir = c.name.empty() ? "" : entry_dir(c.name);
        const auto copy_before = c.name.empty() ? std::map<std::string, std::string>{} : env::install_test::tree_of(dir);
        if (settled) settle();
        const std::string recorded = manifest();
        c.damage(dir);
        if (c.after) c.after(dir);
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
        std::vector<SyncedProject> reinstalled{{"urn:acme:" + c.name, "1.0.0"}};
        if (!c.uninstalled.empty()) reinstalled.push_back({"urn:acme:" + c.uninstalled, "1.0.0"});
        std::ranges::sort(outcome.installed, {}, &SyncedProject::iri);
        std::ranges::sort(reinstalled, {}, &SyncedProject::iri);
        EXPECT_EQ(outcome.installed, reinstalled);
        EXPECT_EQ(outcome.kept.size(), 4u - reinstalled.size());
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(env::install_test::tree_of(dir), copy_before);
        if (c.uninstalled.empty()) {
            EXPECT_EQ(manifest(), recorded);
        }
        EXPECT_EQ(env::install_test::tree_of(outside), outside_before);
    }
}

// A sync that read an entry whole marks the environment; one with nothing to do reads no entry the
// mark stands for and leaves the mark alone, so that it costs a few status queries per entry. (A
// copy damaged before the mark is, by the mark's word, not looked at.)
TEST_F(SyncDamagedEntriesTest, TheMarkSparesLaterSyncsReadingEntries) {
    SyncOutcome first;
    auto installed = run(first);
    ASSERT_TRUE(installed) << chain_of(installed);
    const std::string mark_path = join(env_dir, std::string(env::kEntryCheckMarkName));
    const auto written = env::parse_entry_check_mark(read_file(mark_path));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->boot, env::read_clock().boot);

    settle();
    garble(entry_dir("packed"), ".project.json");
    mark_after_everything();
    const timespec marked = changed_at(mark_path);
    LogCapture log;
    SyncOutcome outcome;
    auto synced = run(outcome);
    ASSERT_TRUE(synced) << chain_of(synced);
    EXPECT_EQ(warn_lines(log), std::vector<std::string>{});
    EXPECT_EQ(outcome.installed, std::vector<SyncedProject>{});
    const timespec after = changed_at(mark_path);
    EXPECT_TRUE(!earlier(after, marked) && !earlier(marked, after)) << "the mark was written again";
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
