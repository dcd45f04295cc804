#include "core/operations/sync/sync_env_to_lock.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/local_env_create.hpp"
#include "core/operations/sync/installs_during_lock.hpp"
#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace bundra::operations {
namespace {

using namespace sync_test;

constexpr int kLocalArchiveCount = 12;
// Held by reference for the whole life of an InstallsDuringLock.
const ProvidedProjects kNoneProvidedDuringLock;

std::string local_archive_name(int i) { return "lib" + std::to_string(i); }

// Local archives `lib1` to `lib12` locked in that order, each of several members.
class LocalArchives {
public:
    SyncWorld world;

    LocalArchives() {
        for (int i = 1; i <= kLocalArchiveCount; ++i) {
            const std::string dir = write_named(join(world.root, "build/" + local_archive_name(i)), local_archive_name(i));
            // Listed with a checksum each, so the install copies all of them.
            std::string listed = fmt::format(R"("src/{}.sysml":{{"value":"","algorithm":"NONE"}})", local_archive_name(i));
            for (int m = 0; m < 20; ++m) {
                const std::string path = fmt::format("src/deep/{}/more{}.sysml", m % 3, m);
                write_file(dir, path, fmt::format("package M{};\n", m));
                listed += fmt::format(R"(,"{}":{{"value":"","algorithm":"NONE"}})", path);
            }
            write_file(dir, ".meta.json",
                       fmt::format(R"({{"index":{{}},"created":"2024-01-01T00:00:00Z","checksum":{{{}}}}})", listed));
            env::install_test::zip_dir(dir, archive(i));
        }
    }

    std::string archive(int i) const { return join(world.root, "archives/" + local_archive_name(i) + ".kpar"); }

    lock::Lock lock() const {
        lock::Lock lock = lock::new_lock();
        for (int i = 1; i <= kLocalArchiveCount; ++i)
            lock.projects.push_back(locked(
                local_archive_name(i), {lock::Source{lock::Source::LocalKpar{"archives/" + local_archive_name(i) + ".kpar",
                                                                       SyncWorld::size(archive(i)),
                                                                       SyncWorld::digest(archive(i))}}}));
        return lock;
    }
};

struct SyncedAhead {
    std::string result;
    SyncOutcome outcome;
    std::string manifest;
    std::vector<std::string> records; // Info and above
    std::vector<std::string> files;   // below the environment, relative
};

// Syncs `lock` into a new environment `name`, the log taking records up to `level`: at Info
// the installs are copied ahead on worker threads, at Debug one at a time. With `begun`, the
// installs it began while the lock was computed are taken over.
SyncedAhead sync_at(const LocalArchives& archives, const lock::Lock& lock, const std::string& name,
                    platform::log::LevelFilter level, InstallsDuringLock* begun = nullptr) {
    env::LocalDirectoryEnvironment env = env::create_local_env(join(archives.world.root, name)).value();
    SyncedAhead synced;
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    {
        platform::log::ScopedLoggerForTesting scope(logger, level);
        const SyncStorages storages = begun ? begun->storages() : archives.world.storages();
        if (begun) begun->lock_done();
        auto report = sync_env_to_lock(lock.projects, env, {storages, {}, begun}, {.no_prune = false});
        synced.outcome = std::move(report.outcome);
        synced.result = chain_of(report.result);
    }
    synced.manifest = read_file(join(env.root, "env.toml"));
    for (const auto& e : logger->entries())
        if (platform::log::passes(e.level, platform::log::LevelFilter::Info))
            synced.records.push_back(e.target + ": " + e.message);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(env.root))
        synced.files.push_back(std::filesystem::relative(entry.path(), env.root).string());
    std::ranges::sort(synced.files);
    return synced;
}

// `got` left, printed and reported what `one_at_a_time` did, which ended with `message_part`
// after `installed` installs.
void expect_as_one_at_a_time(const SyncedAhead& got, const SyncedAhead& one_at_a_time, const std::string& message_part,
                             std::size_t installed) {
    EXPECT_TRUE(one_at_a_time.result.contains(message_part)) << one_at_a_time.result;
    EXPECT_EQ(got.result, one_at_a_time.result);
    EXPECT_EQ(got.outcome, one_at_a_time.outcome);
    EXPECT_EQ(got.outcome.installed.size(), installed);
    EXPECT_EQ(got.manifest, one_at_a_time.manifest);
    EXPECT_EQ(got.records, one_at_a_time.records);
    EXPECT_EQ(got.files, one_at_a_time.files);
}

// What a sync that copies ahead leaves, prints and reports is what one install at a time
// does, whether all go well or the seventh fails (its archive not what the lock recorded, or an
// archive that passes its digest but breaks while copied); and nothing copied ahead stays in
// the temporary directory.
TEST(SyncInstallsAhead, CopiesAheadEndAsOneAtATime) {
    const LocalArchives archives;
    const std::string seventh = archives.archive(7);
    struct Case {
        std::string name;
        std::function<void(lock::Lock&)> change;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"all installed", [](lock::Lock&) {}, "succeeded"},
        {"digest differs",
         [](lock::Lock& lock) {
             std::get<lock::Source::LocalKpar>(lock.projects[6].sources[0].variant).kpar_digest = std::string(64, '0');
         },
         "checksum"},
        {"member missing",
         [&](lock::Lock& lock) {
             // The archive of lib7 without one of its listed members, recorded as it is now.
             ::project_test::run({"zip", "-q", "-d", seventh, "src/deep/1/more4.sysml"},
                                                   archives.world.root);
             auto& source = std::get<lock::Source::LocalKpar>(lock.projects[6].sources[0].variant);
             source.kpar_digest = SyncWorld::digest(seventh);
             source.kpar_size = SyncWorld::size(seventh);
         },
         "more4.sysml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lock::Lock lock = archives.lock();
        c.change(lock);
        const std::string temp = join(archives.world.root, "tmp-" + c.name);
        std::filesystem::create_directories(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
        const SyncedAhead one_at_a_time = sync_at(archives, lock, "env-one-" + c.name, platform::log::LevelFilter::Debug);
        const SyncedAhead ahead = sync_at(archives, lock, "env-ahead-" + c.name, platform::log::LevelFilter::Info);
        ::unsetenv("TMPDIR");

        expect_as_one_at_a_time(ahead, one_at_a_time, c.message_part, c.name == "all installed" ? 12u : 6u);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

// The installs a sync that locks first begins during the lock, which meets the entries in its
// own order (here the reverse of the lockfile's), end as one install at a time: the same
// outcome, records, `env.toml` and files, and the first failure in lock order is the one
// reported, though a later project was checked first.
TEST(SyncInstallsAhead, InstallsBegunDuringTheLockEndAsOneAtATime) {
    const LocalArchives archives;
    const auto digest_differs = [](std::size_t position) {
        return [position](lock::Lock& lock) {
            std::get<lock::Source::LocalKpar>(lock.projects[position].sources[0].variant).kpar_digest =
                std::string(64, '0');
        };
    };
    struct Case {
        std::string name;
        std::function<void(lock::Lock&)> change;
        std::string message_part;
        std::size_t installed;
    };
    const std::vector<Case> cases = {
        {"all installed", [](lock::Lock&) {}, "succeeded", 12},
        {"seventh differs", digest_differs(6), "urn:acme:lib7", 6},
        {"third and seventh differ",
         [&](lock::Lock& lock) {
             digest_differs(2)(lock);
             digest_differs(6)(lock);
         },
         "urn:acme:lib3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lock::Lock lock = archives.lock();
        c.change(lock);
        const std::string temp = join(archives.world.root, "tmp-during-" + c.name);
        std::filesystem::create_directories(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
        const SyncedAhead one_at_a_time =
            sync_at(archives, lock, "env-one-during-" + c.name, platform::log::LevelFilter::Debug);
        SyncedAhead during;
        {
            InstallsDuringLock begun(archives.world.storages(), std::nullopt, join(archives.world.root, ".bundra"),
                                     kNoneProvidedDuringLock);
            for (auto entry = lock.projects.rbegin(); entry != lock.projects.rend(); ++entry)
                begun.entry_locked(*entry);
            during = sync_at(archives, lock, "env-during-" + c.name, platform::log::LevelFilter::Info, &begun);
        }
        ::unsetenv("TMPDIR");

        expect_as_one_at_a_time(during, one_at_a_time, c.message_part, c.installed);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

// The names beside the environment-to-be that start with its own.
std::vector<std::string> beside_env(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(".bundra")) names.push_back(entry.path().filename().string());
    return names;
}

// A lock that fails after some of its entries began their installs leaves none of them: the
// copies go with the value, and nothing is installed. They are made in a stage beside where the
// environment will be, never in the system's temporary directory, so that a process killed
// during its lock leaves them where the next sync removes them.
TEST(SyncInstallsAhead, ALockThatFailsLeavesNoCopyItBegan) {
    const LocalArchives archives;
    const lock::Lock lock = archives.lock();
    const std::string temp = join(archives.world.root, "tmp-failed-lock");
    std::filesystem::create_directories(temp);
    ::setenv("TMPDIR", temp.c_str(), 1);
    {
        InstallsDuringLock begun(archives.world.storages(), std::nullopt, join(archives.world.root, ".bundra"),
                                 kNoneProvidedDuringLock);
        for (std::size_t i = 0; i < 5; ++i)
            begun.entry_locked(lock.projects[i]);
        const auto staged = beside_env(archives.world.root);
        ASSERT_EQ(staged.size(), 1u);
        EXPECT_TRUE(staged.front().starts_with(".bundra.stage-")) << staged.front();
        // The copies fill the stage as the workers reach them.
        const std::string stage = join(archives.world.root, staged.front());
        for (int i = 0; i < 1000 && std::filesystem::is_empty(stage); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(std::filesystem::is_empty(stage)); // copies under way
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_EQ(beside_env(archives.world.root), std::vector<std::string>{});
}

// An archive downloaded during the lock is the one the sync installs: the server is asked for it
// once, and a project the environment already holds is not downloaded at all.
TEST(SyncInstallsAhead, ADownloadBegunDuringTheLockIsTheSyncsOwn) {
    SyncWorld world;
    const test_support::HttpFixture server{{test_support::HttpFixture::files_route(world.served)}};
    const lock::Lock lock = world.lock_of(server);
    const std::string env_dir = join(world.root, ".bundra");
    env::LocalDirectoryEnvironment env = env::create_local_env(env_dir).value();
    const auto remote_requests = [&] { return std::ranges::count(server.request_paths(), "/remote.kpar"); };
    {
        InstallsDuringLock begun(world.storages(), env, env_dir, kNoneProvidedDuringLock);
        for (const lock::Project& entry : lock.projects)
            begun.entry_locked(entry);
        begun.lock_done();
        EXPECT_EQ(remote_requests(), 1);
        auto synced = run_sync({lock, world.root, nullptr, {.no_prune = false}},
                               {env, {SyncWorld::fetcher(), project::make_runtime()}, {}, &begun});
        ASSERT_TRUE(synced.result) << chain_of(synced.result);
        EXPECT_EQ(synced.outcome.installed.size(), 3u);
    }
    EXPECT_EQ(remote_requests(), 1);
    InstallsDuringLock again(world.storages(), env, env_dir, kNoneProvidedDuringLock);
    for (const lock::Project& entry : lock.projects)
        again.entry_locked(entry);
    again.lock_done();
    EXPECT_EQ(remote_requests(), 1);
}

// The lock never waits for an archive's answer: once as many downloads as it keeps are on their
// way unanswered, the entries locked after them are left for the sync to install, rather than
// the lock taking the oldest download and waiting for the whole of it.
TEST(SyncInstallsAhead, TheLockLeavesInstallsToTheSyncRatherThanWaitForADownload) {
    SyncWorld world;
    auto held_back = test_support::HttpFixture::files_route(world.served);
    held_back.gate = 1000; // no archive is answered within the test
    const test_support::HttpFixture server{{held_back}};
    constexpr int kEntries = 20;
    std::vector<lock::Project> entries;
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "remote" + std::to_string(i);
        std::filesystem::copy_file(world.remote_archive, join(world.served, name + ".kpar"));
        entries.push_back(locked(name, {lock::Source{lock::Source::RemoteKpar{
                                           server.url("/" + name + ".kpar"), SyncWorld::size(world.remote_archive),
                                           SyncWorld::digest(world.remote_archive)}}}));
    }
    InstallsDuringLock begun(world.storages(), std::nullopt, join(world.root, ".bundra"), kNoneProvidedDuringLock);
    const auto started = std::chrono::steady_clock::now();
    for (const lock::Project& entry : entries)
        begun.entry_locked(entry);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)); // never waited for one
    std::string held;
    for (const lock::Project& entry : entries)
        held += begun.holds(entry) ? 'B' : '-';
    EXPECT_EQ(held, std::string(16, 'B') + std::string(kEntries - 16, '-'));
}

} // namespace
} // namespace bundra::operations
