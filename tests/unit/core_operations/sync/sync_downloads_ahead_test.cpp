#include "core/operations/sync/sync_env_to_lock.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/local_env_create.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace bundra::operations {
namespace {

using env::testing::LogCapture;
using namespace sync_test;
using test_support::HttpFixture;

constexpr int kArchives = 5;

std::string archive_name(int i) { return "lib" + std::to_string(i); }

// Five archived projects served on loopback, `lib1` to `lib5`, locked in that order as remote
// archives.
class ServedArchives {
public:
    SyncWorld world;

    ServedArchives() {
        for (int i = 1; i <= kArchives; ++i) {
            const std::string dir = write_named(join(world.root, "build/" + archive_name(i)), archive_name(i));
            env::install_test::zip_dir(dir, archive(i));
        }
    }

    std::string archive(int i) const { return join(world.served, archive_name(i) + ".kpar"); }

    lock::Lock lock_of(const HttpFixture& server) const {
        lock::Lock lock = lock::new_lock();
        for (int i = 1; i <= kArchives; ++i)
            lock.projects.push_back(
                locked(archive_name(i), {lock::Source{lock::Source::RemoteKpar{
                                            server.url("/" + archive_name(i) + ".kpar"), SyncWorld::size(archive(i)),
                                            SyncWorld::digest(archive(i))}}}));
        return lock;
    }
};

struct Synced {
    std::string result;
    SyncOutcome outcome;
    std::string manifest;
    std::vector<std::string> records;
};

// Syncs `lock` into a new environment `name` through a client that runs up to `requests_ahead`
// requests ahead of need (none: one download after another).
Synced sync_with(const ServedArchives& archives, const lock::Lock& lock, const std::string& name,
                 std::size_t requests_ahead) {
    platform::http::ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_requests_ahead = requests_ahead;
    auto fetcher = std::make_shared<project::ClientFetcher>(platform::http::Client::build(settings).value());
    env::LocalDirectoryEnvironment env = env::create_local_env(join(archives.world.root, name)).value();
    Synced synced;
    LogCapture log;
    auto report = sync_env_to_lock(lock.projects, env,
                                   {sync_storages_over(archives.world.root, fetcher, project::make_runtime()), {}},
                                   {.no_prune = false});
    synced.outcome = std::move(report.outcome);
    synced.result = chain_of(report.result);
    synced.manifest = read_file(join(env.root, "env.toml"));
    for (std::string& line : log.lines())
        if (!line.starts_with("DEBUG") && !line.starts_with("TRACE")) synced.records.push_back(std::move(line));
    return synced;
}

// The downloads run together: every answer is held until three requests have arrived, which
// one download after another never reaches (each would end in a 504).
TEST(SyncDownloadsAhead, DownloadsTravelTogether) {
    const ServedArchives archives;
    HttpFixture::Route files = HttpFixture::files_route(archives.world.served);
    files.gate = 3;
    const HttpFixture server({files});
    const Synced synced = sync_with(archives, archives.lock_of(server), "env", 32);
    ASSERT_EQ(synced.result, "succeeded");
    EXPECT_EQ(synced.outcome.installed.size(), static_cast<std::size_t>(kArchives));
    // Each archive was asked for once: nothing started ahead was asked for again.
    std::vector<std::string> paths = server.request_paths();
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"/lib1.kpar", "/lib2.kpar", "/lib3.kpar", "/lib4.kpar", "/lib5.kpar"}));
}

// Whatever goes wrong with the third download, a sync that downloads ahead ends where one that
// downloads one archive after another does: the first two installed and recorded, the same
// error, the same records; and nothing it downloaded ahead stays in the temporary directory.
TEST(SyncDownloadsAhead, AFailedDownloadSurfacesAtItsInstall) {
    const ServedArchives archives;
    const std::string third = "/" + archive_name(3) + ".kpar";
    const std::uint64_t third_size = SyncWorld::size(archives.archive(3));
    struct Case {
        std::string name;
        HttpFixture::Route route;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {"not found", {.path = third, .status = 404}, "returned status 404 Not Found"},
        {"other bytes of the same length", {.path = third, .body_size = third_size}, "but the expected digest was"},
        {"cut short", {.path = third, .body_size = third_size, .cut_after = 10}, "error reading a body"},
        {"announced length differs",
         {.path = third, .body_size = third_size + 1},
         fmt::format("has size {} bytes but the expected size was {} bytes", third_size + 1, third_size)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpFixture server({c.route, HttpFixture::files_route(archives.world.served)});
        const lock::Lock lock = archives.lock_of(server);
        const std::string temp = join(archives.world.root, "tmp-" + c.name);
        std::filesystem::create_directories(temp);
        const char* saved = std::getenv("TMPDIR");
        const std::string saved_text = saved != nullptr ? saved : "";
        ::setenv("TMPDIR", temp.c_str(), 1);
        const Synced one_at_a_time = sync_with(archives, lock, "env-one-" + c.name, 0);
        const Synced ahead = sync_with(archives, lock, "env-ahead-" + c.name, 32);
        if (saved != nullptr)
            ::setenv("TMPDIR", saved_text.c_str(), 1);
        else
            ::unsetenv("TMPDIR");

        EXPECT_TRUE(one_at_a_time.result.contains(c.message_part)) << one_at_a_time.result;
        EXPECT_EQ(ahead.result, one_at_a_time.result);
        EXPECT_EQ(ahead.outcome, (SyncOutcome{.installed = {{"urn:acme:lib1", "1.0.0"}, {"urn:acme:lib2", "1.0.0"}},
                                              .pruned = {},
                                              .kept = {}}));
        EXPECT_EQ(ahead.outcome, one_at_a_time.outcome);
        EXPECT_EQ(ahead.manifest, one_at_a_time.manifest);
        EXPECT_EQ(ahead.records, one_at_a_time.records);
        EXPECT_TRUE(std::filesystem::is_empty(temp));
    }
}

} // namespace
} // namespace bundra::operations
