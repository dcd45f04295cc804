#include "core/operations/sync/run_sync.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/entry_check_mark.hpp"
#include "core/env/env_removal.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/env/local_env_create.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/operations/log_targets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// How far the process's real-time clock runs from the system's while a case says so: the shim
// below stands over the C library's clock calls for the whole test binary, as an LD_PRELOAD one
// would for a command.
std::atomic<long> process_clock_skew_seconds{0};

int real_clock_gettime(clockid_t id, struct timespec* at) {
    using Call = int (*)(clockid_t, struct timespec*);
    static const Call real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "clock_gettime"));
    return real ? real(id, at) : static_cast<int>(::syscall(SYS_clock_gettime, id, at));
}

} // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* at) noexcept {
    const int result = real_clock_gettime(id, at);
    if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)) at->tv_sec += process_clock_skew_seconds;
    return result;
}

extern "C" int gettimeofday(struct timeval* at, void* zone) noexcept {
    (void)zone;
    struct timespec now {};
    const int result = clock_gettime(CLOCK_REALTIME, &now);
    if (result == 0) *at = {now.tv_sec, now.tv_nsec / 1000};
    return result;
}

extern "C" time_t time(time_t* at) noexcept {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    if (at) *at = now.tv_sec;
    return now.tv_sec;
}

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

// The record garbled in place, its size and modification time kept: only its status-change time
// tells.
void garble_in_place(const std::string& dir, const char* record) {
    const std::string path = join(dir, record);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string bytes(static_cast<std::size_t>(st.st_size), 'x');
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const timespec kept[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), kept, AT_SYMLINK_NOFOLLOW), 0);
}

// `path`'s modification time moved by `seconds`, as a clock that far off would have dated it.
void shift_modified(const std::string& path, long seconds) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    timespec moved[2] = {st.st_atim, st.st_mtim};
    moved[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), moved, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A copy of the file `from` at `to` with its times, as `cp -p` makes it.
void copy_with_times(const std::string& from, const std::string& to) {
    fs::remove(to);
    fs::copy_file(from, to);
    struct stat st {};
    ASSERT_EQ(::lstat(from.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::int64_t nanos_of(const timespec& at) { return std::int64_t{at.tv_sec} * 1'000'000'000 + at.tv_nsec; }

// The process's clock `seconds` off the system's while it lives.
struct ProcessClockOff {
    explicit ProcessClockOff(long seconds) { process_clock_skew_seconds = seconds; }
    ProcessClockOff(const ProcessClockOff&) = delete;
    ProcessClockOff& operator=(const ProcessClockOff&) = delete;
    ~ProcessClockOff() { process_clock_skew_seconds = 0; }
};

class SyncDamagedEntriesTest : public SyncWorldTest {
protected:
    // Beside the project, never to be read or changed through a link planted in the environment.
    platform::fs::TempDir outside_temp = platform::fs::TempDir::create().value();
    std::string outside = platform::fs::fs_canonicalize(outside_temp.path()).value();

    std::string entry_dir(std::string_view name) const { return join(env_dir, fmt::format("lib/acme.{}_1.0.0", name)); }
    std::string manifest_path() const { return join(env_dir, "env.toml"); }
    std::string mark_path() const { return join(env_dir, std::string(env::kEntryCheckMarkName)); }

    // Now, as the file system dates a change (beside the environment, on its file system).
    timespec file_clock() const {
        write_file(world.root, "clock", "");
        return changed_at(join(world.root, "clock"));
    }
    // Waits until the file system dates changes after `at`.
    void tick_past(const timespec& at) const {
        while (!earlier(at, file_clock()))
            continue;
    }
    // `lib`'s own status now.
    env::InodeStatus lib_status() const {
        struct stat st {};
        EXPECT_EQ(::stat(join(env_dir, "lib").c_str(), &st), 0);
        return env::inode_status(st);
    }
    // A mark of the environment as it is, as if a check begun at `begun` had found every copy in
    // `lib` sound (any link in it followed, as no check would); `lib`'s names are not vouched for.
    env::EntryCheckMark current_mark(std::int64_t begun) const {
        env::EntryCheckMark mark;
        struct stat st {};
        EXPECT_EQ(::stat(env_dir.c_str(), &st), 0);
        mark.env = env::dir_identity(st);
        EXPECT_EQ(::stat(join(env_dir, "lib").c_str(), &st), 0);
        mark.lib = env::dir_identity(st);
        mark.begun = begun;
        for (const auto& entry : fs::directory_iterator(join(env_dir, "lib"))) {
            const std::string dir = entry.path().string();
            struct stat project {};
            struct stat meta {};
            if (::stat(dir.c_str(), &st) != 0 || ::stat(join(dir, ".project.json").c_str(), &project) != 0 ||
                ::stat(join(dir, ".meta.json").c_str(), &meta) != 0)
                continue;
            mark.copies[entry.path().filename().string()] = {env::inode_status(st), env::inode_status(project),
                                                             env::inode_status(meta)};
        }
        return mark;
    }
    void write_mark(const env::EntryCheckMark& mark) const {
        write_file(env_dir, std::string(env::kEntryCheckMarkName), env::format_entry_check_mark(mark));
    }
    env::EntryCheckMark written_mark() const {
        auto mark = env::parse_entry_check_mark(read_file(mark_path()));
        EXPECT_TRUE(mark) << read_file(mark_path());
        return mark ? std::move(*mark) : env::EntryCheckMark{};
    }
    // A mark written by hand once the file system's clock has passed every change so far.
    void mark_after_everything() const {
        tick_past(file_clock());
        write_mark(current_mark(nanos_of(file_clock())));
    }
    // `write` repeated until `env.toml`'s times are past `when`, as a write of it after then leaves them.
    void rewrite_manifest_after(const timespec& when, const std::function<void()>& write) const {
        while (!earlier(when, changed_at(manifest_path())))
            write();
    }
    // A sync with nothing to install.
    void sync_again() {
        SyncOutcome outcome;
        auto synced = run(outcome);
        ASSERT_TRUE(synced) << chain_of(synced);
        ASSERT_EQ(outcome.installed, std::vector<SyncedProject>{});
    }
    // Every copy and `lib` older than the mark: a sync once the file system's clock has passed them all.
    void settle() {
        tick_past(file_clock());
        sync_again();
    }
    // The environment copied to `other` (new inodes, as `cp -a` of another project makes), and a
    // sync of it there.
    void sync_a_copy(const std::string& other) {
        fs::copy(env_dir, other, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        auto copy = env::open_local_env(other);
        ASSERT_TRUE(copy) << platform::format_error_chain(copy.error());
        auto report = run_sync({lock, world.root, nullptr, {.no_prune = false}},
                               {*copy, {SyncWorld::fetcher(), project::make_runtime()}, {}});
        ASSERT_TRUE(report.result) << chain_of(report.result);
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
        long clock_off = 0; // the process's clock this many seconds off the system's throughout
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
        // A change in the tick the mark's check began bears its time, and is read, even where
        // the mark holds the damaged status.
        {"remote", [](const std::string& dir) { garble(dir, ".meta.json"); },
         "`.meta.json` does not hold a JSON object",
         [&](const std::string& dir) { write_mark(current_mark(nanos_of(changed_at(join(dir, ".meta.json"))))); }},
        // A mark holding the damaged status, made after the damage, that names another
        // environment directory or another `lib` (brought from elsewhere) stands for nothing.
        {"local", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             env::EntryCheckMark mark = written_mark();
             ++mark.env.inode;
             write_mark(mark);
         }},
        {"packed", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             env::EntryCheckMark mark = written_mark();
             ++mark.lib.inode;
             write_mark(mark);
         }},
        // The mark and every other file beside `env.toml` copied with their times (`cp -p`) from
        // another project's environment synced after the damage.
        {"remote", garble_project, not_json,
         [&](const std::string&) {
             const std::string other = join(world.root, "other/.bundra");
             fs::create_directories(join(world.root, "other"));
             sync_a_copy(other);
             for (const auto& entry : fs::directory_iterator(other))
                 if (entry.is_regular_file() && entry.path().filename() != "env.toml")
                     copy_with_times(entry.path().string(), join(env_dir, entry.path().filename().string()));
             fs::remove_all(join(world.root, "other"));
         }},
        // The mark as a sync left it before the damage, put back with its times.
        {"local",
         [&](const std::string& dir) {
             copy_with_times(mark_path(), join(world.root, "kept-mark"));
             garble(dir, ".project.json");
         },
         not_json, [&](const std::string&) { copy_with_times(join(world.root, "kept-mark"), mark_path()); }},
        // The process's clock 30 s ahead of the file system's, or behind it, through the sync that
        // marked, the damage made within those 30 s, and the next sync.
        {"local",
         [&](const std::string& dir) {
             sync_again();
             garble(dir, ".project.json");
         },
         not_json, {}, {}, 30},
        {"packed",
         [&](const std::string& dir) {
             sync_again();
             garble_in_place(dir, ".project.json");
         },
         not_json, {}, {}, -30},
        // The clock stepped back an hour between two syncs (the damage dated an hour before the
        // mark, as far as a call can date it), then forward again.
        {"remote",
         [&](const std::string& dir) {
             sync_again();
             const ProcessClockOff back(-3600);
             garble(dir, ".project.json");
             shift_modified(join(dir, ".project.json"), -3600);
             shift_modified(dir, -3600);
         },
         not_json},
        // A mark made while the clock ran an hour ahead (the check's beginning and the file's
        // times an hour on), then the clock set right and the record garbled in place with its
        // size and modification time kept: its status-change time alone tells.
        {"packed",
         [&](const std::string& dir) {
             mark_after_everything();
             env::EntryCheckMark mark = written_mark();
             mark.begun += hour;
             write_mark(mark);
             shift_modified(mark_path(), 3600);
             garble_in_place(dir, ".project.json");
         },
         not_json},
        // The mark a pipe or a link: never waited on, never followed.
        {"remote", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             fs::remove(mark_path());
             ASSERT_EQ(::mkfifo(mark_path().c_str(), 0600), 0);
         }},
        // The mark's name taken by a directory: no mark is read, and none can be made.
        {"packed", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             fs::remove(mark_path());
             fs::create_directory(mark_path());
         }},
        {"local", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             fs::rename(mark_path(), join(world.root, "linked-mark"));
             fs::create_symlink(join(world.root, "linked-mark"), mark_path());
         }},
        {"local", garble_project, not_json,
         [&](const std::string&) {
             mark_after_everything();
             const std::string text = read_file(mark_path());
             write_file(env_dir, std::string(env::kEntryCheckMarkName), text.substr(0, text.size() - 2));
         }},
        // The copy replaced by a damaged directory bearing the same times, sizes and names.
        {"packed",
         [&](const std::string& dir) {
             const std::string planted = join(world.root, "planted");
             fs::copy(dir, planted, fs::copy_options::recursive);
             garble_in_place(planted, ".project.json");
             for (const char* name : {".project.json", ".meta.json", ""}) {
                 struct stat st {};
                 const std::string original = join(dir, name);
                 ASSERT_EQ(::lstat(original.c_str(), &st), 0);
                 const timespec times[2] = {st.st_atim, st.st_mtim};
                 ASSERT_EQ(::utimensat(AT_FDCWD, join(planted, name).c_str(), times, 0), 0);
             }
             struct stat st {};
             ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
             remove(dir);
             fs::rename(planted, dir);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
         },
         not_json},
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
        // The copy's directory moved aside and a link to it put in its place: its records are
        // untouched, but `lib`'s names changed, and what each leads to is asked again.
        {"remote",
         [&](const std::string& dir) {
             const std::string aside = join(world.root, "moved-aside");
             remove(aside);
             fs::rename(dir, aside);
             fs::create_directory_symlink(aside, dir);
         },
         "its directory is a symbolic link"},
        // What an entry of `lib` is, is asked while the mark does not vouch for `lib`'s names,
        // even of a mark made after it changed.
        {"packed",
         [&](const std::string& dir) {
             remove(dir);
             fs::create_directory_symlink(join(outside, "copy"), dir);
         },
         "its directory is a symbolic link", mark_after},
        {"remote", remove, "its directory is missing", mark_after},
    };
    // Each case twice: as the sync before left the environment, and with every copy's status
    // settled in the mark before the damage (each then taken as sound by its status alone).
    for (const bool settled : {false, true})
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(fmt::format("row {}: {}{}", row, c.name.empty() ? std::string("undamaged") : c.reason,
                                 settled ? ", settled" : ""));
        const ProcessClockOff clock_off(c.clock_off);
        // The shim is in force: the process's clock is that far from the file system's.
        if (c.clock_off != 0) {
            ASSERT_NEAR(std::time(nullptr) - file_clock().tv_sec, c.clock_off, 2);
        }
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
        // A directory in the mark's place is for its row's sync only.
        if (fs::is_directory(mark_path())) fs::remove(mark_path());
    }
}

// A sync that read a copy whole marks the environment: the status of every copy in `lib`, the
// environment directory and `lib` it checked, and when it began by the file system's clock. Once
// their statuses are settled, a sync with nothing to do opens no copy (one damaged before a mark
// that holds its damaged status is, by the mark's word, not looked at) and leaves the mark alone.
TEST_F(SyncDamagedEntriesTest, TheMarkSparesLaterSyncsReadingEntries) {
    SyncOutcome first;
    auto installed = run(first);
    ASSERT_TRUE(installed) << chain_of(installed);
    settle();
    const env::EntryCheckMark written = written_mark();
    const env::EntryCheckMark now = current_mark(written.begun);
    EXPECT_EQ(written.env, now.env);
    EXPECT_EQ(written.lib, now.lib);
    // The sync after the one that installed found `lib` as it was, and vouched for its names.
    EXPECT_EQ(written.lib_names, lib_status());
    EXPECT_LE(written.begun, nanos_of(changed_at(mark_path())));
    ASSERT_EQ(written.copies.size(), 3u);
    ASSERT_EQ(now.copies.size(), 3u);
    now.copies.for_each([&](std::string_view name, const env::CopyStatus& status) {
        SCOPED_TRACE(name);
        const env::CopyStatus* marked = written.copies.find(name);
        ASSERT_TRUE(marked);
        EXPECT_EQ(*marked, status);
        EXPECT_TRUE(env::status_settled(status, written.begun));
    });

    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged, the mark holding the damage" : "nothing changed");
        if (damaged) {
            garble(entry_dir("packed"), ".project.json");
            tick_past(file_clock());
            env::EntryCheckMark mark = current_mark(nanos_of(file_clock()));
            mark.lib_names = lib_status();
            write_mark(mark);
        }
        const timespec marked = changed_at(mark_path());
        LogCapture log;
        SyncOutcome outcome;
        auto synced = run(outcome);
        ASSERT_TRUE(synced) << chain_of(synced);
        EXPECT_EQ(warn_lines(log), std::vector<std::string>{});
        EXPECT_EQ(outcome.installed, std::vector<SyncedProject>{});
        const timespec after = changed_at(mark_path());
        EXPECT_TRUE(!earlier(after, marked) && !earlier(marked, after)) << "the mark was written again";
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
