#include "core/operations/sync/sync_env_to_lock.hpp"

#include "tests/unit/core_operations/sync/sync_test_support.hpp"

#include "core/env/env_toml_reader.hpp"
#include "core/env/local_env_create.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/log/logger.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

namespace bundra::operations {
namespace {

using namespace sync_test;

// Counts the times `env.toml` in a directory is replaced (each write renames a new file onto it).
class ManifestReplacements {
public:
    explicit ManifestReplacements(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    }
    ~ManifestReplacements() { ::close(fd_); }
    ManifestReplacements(const ManifestReplacements&) = delete;
    ManifestReplacements& operator=(const ManifestReplacements&) = delete;

    // The replacements since the last call.
    int take() {
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string_view(event->name) == "env.toml") ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int fd_;
};

// Calls `on_record` for every log record while it lives: the points where a sync reports what
// it does, where an interruption would leave the environment as it stands.
class EveryRecord final : public platform::log::Logger {
public:
    explicit EveryRecord(std::function<void(const platform::log::Record&)> on_record)
        : on_record_(std::move(on_record)) {}
    bool enabled(platform::log::Level, std::string_view) const override { return true; }
    void log(const platform::log::Record& record) override { on_record_(record); }

private:
    std::function<void(const platform::log::Record&)> on_record_;
};

class SyncManifestTest : public ::testing::Test {
protected:
    SyncWorld world;
    std::string env_dir = join(world.root, ".bundra");
    env::LocalDirectoryEnvironment env = env::create_local_env(env_dir).value();

    // `deps/{name}-{version}` holding project `name` with its own text, locked from there.
    lock::Project source_project(const std::string& name, const std::string& version, const std::string& text = "") {
        const std::string dir = join(world.root, fmt::format("deps/{}-{}", name, version));
        write_named(dir, name, version);
        if (!text.empty())
            env::install_test::write_file(
                dir, ".project.json",
                fmt::format(R"({{"name":"{}","publisher":"acme","version":"{}","description":"{}","usage":[]}})", name,
                            version, text));
        lock::Project p =
            locked(name, {lock::Source{lock::Source::LocalSrc{fmt::format("deps/{}-{}", name, version),
                                                              src_checksum_of(dir)}}});
        p.version = version;
        return p;
    }
    std::vector<lock::Project> source_projects(int count, const std::string& text = "",
                                               const std::string& prefix = "p") {
        std::vector<lock::Project> projects;
        for (int i = 0; i < count; ++i)
            projects.push_back(source_project(fmt::format("{}{}", prefix, i), "1.0.0", text));
        return projects;
    }

    std::expected<void, env::SyncError> sync(const std::vector<lock::Project>& projects, SyncOutcome& outcome) {
        auto report = sync_env_to_lock(projects, env, {world.storages(), {}}, {.no_prune = false});
        outcome = std::move(report.outcome);
        return report.result;
    }

    // What `env.toml` on disk names that is not complete: an entry whose directory is missing or
    // does not hold the project its checksum records.
    std::vector<std::string> incomplete_entries() const {
        auto manifest = env::parse_env_toml(read_file(join(env_dir, "env.toml")));
        if (!manifest) return {"env.toml does not parse"};
        std::vector<std::string> wrong;
        for (const env::EnvProject& entry : manifest->project) {
            if (entry.editable || !entry.checksum) continue;
            const auto stored = project::LocalSrcProject::at(join(env_dir, entry.path)).stored_checksum_hex();
            if (!stored || !*stored || (*stored)->hex != entry.checksum->value)
                wrong.push_back(entry.name + " " + entry.version + " at " + entry.path);
        }
        return wrong;
    }
};

// Syncing four times the projects writes `env.toml` as often, not four times as often (each
// write holds every entry, so writing per project made the bytes written grow with the square
// of the count): once for the installs, once for what pruning took out.
TEST_F(SyncManifestTest, WritesTheManifestABoundedNumberOfTimes) {
    for (const int count : {6, 24}) {
        SCOPED_TRACE(count);
        env = env::create_local_env(join(world.root, fmt::format("env{}", count))).value();
        ManifestReplacements replacements(env.root);
        auto projects = source_projects(count, "", fmt::format("n{}-", count));
        SyncOutcome installed;
        ASSERT_TRUE(sync(projects, installed));
        ASSERT_EQ(installed.installed.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(replacements.take(), 1);

        projects.resize(static_cast<std::size_t>(count / 2));
        SyncOutcome pruned;
        ASSERT_TRUE(sync(projects, pruned));
        EXPECT_EQ(pruned.pruned.size(), static_cast<std::size_t>(count - count / 2));
        EXPECT_EQ(replacements.take(), 1);

        SyncOutcome nothing;
        ASSERT_TRUE(sync(projects, nothing));
        EXPECT_EQ(replacements.take(), 0);
    }
}

// A sync that installs, prunes and rebuilds the project's own editable entry writes `env.toml`
// once, with the rebuilt entry last as a sync that only rebuilds it writes it; the next sync
// writes nothing.
TEST_F(SyncManifestTest, InstallsRemovalsAndTheProjectsOwnEntryGoInOneWrite) {
    const auto run = [&](std::vector<lock::Project> projects) {
        projects.push_back(locked("app", {lock::Source{lock::Source::Editable{"."}}}));
        const lock::Lock lock{std::string(lock::kLockVersion), std::move(projects)};
        auto report = run_sync({lock, world.root, nullptr, {.no_prune = false}},
                               {env, {SyncWorld::fetcher(), project::make_runtime()}, {}});
        EXPECT_TRUE(report.result) << chain_of(report.result);
        return report.outcome;
    };
    ManifestReplacements replacements(env.root);
    const std::vector<lock::Project> first = source_projects(4);
    EXPECT_EQ(run(first).installed.size(), 4u);
    EXPECT_EQ(replacements.take(), 1);

    std::vector<lock::Project> second(first.begin(), first.begin() + 2);
    second.push_back(source_project("q", "1.0.0"));
    const SyncOutcome changed = run(second);
    EXPECT_EQ(changed.installed, (std::vector<SyncedProject>{{"urn:acme:q", "1.0.0"}}));
    EXPECT_EQ(changed.pruned, (std::vector<SyncedProject>{{"urn:acme:p2", "1.0.0"}, {"urn:acme:p3", "1.0.0"}}));
    EXPECT_EQ(replacements.take(), 1);
    const auto written = env::parse_env_toml(read_file(join(env_dir, "env.toml"))).value();
    EXPECT_EQ(written, env.manifest);
    ASSERT_EQ(written.project.size(), 4u);
    EXPECT_TRUE(written.project.back().editable);
    EXPECT_EQ(written.project.back().name, "app");
    EXPECT_TRUE(incomplete_entries().empty());
    EXPECT_FALSE(std::filesystem::exists(join(env_dir, "lib/acme.p3_1.0.0")));

    run(second);
    EXPECT_EQ(replacements.take(), 0);
}

// At every point the sync reports (where it could be interrupted), `env.toml` on disk names
// only complete entries: replaced directories are left out while they change, and pruned
// directories go only after `env.toml` stops naming them. A failure half-way keeps what was
// done before it, complete and recorded, and leaves the rest as it was.
TEST_F(SyncManifestTest, TheManifestOnDiskNamesOnlyCompleteEntriesThroughout) {
    std::vector<lock::Project> first = source_projects(4);
    first.push_back(source_project("x", "1.0.0"));
    first.push_back(source_project("x", "2.0.0"));
    SyncOutcome outcome;
    ASSERT_TRUE(sync(first, outcome));
    ASSERT_TRUE(incomplete_entries().empty());

    std::vector<std::string> violations;
    auto checker = std::make_shared<EveryRecord>([&](const platform::log::Record& record) {
        for (const std::string& wrong : incomplete_entries())
            violations.push_back(fmt::format("{} at \"{}\"", wrong, record.message));
    });
    platform::log::ScopedLoggerForTesting scope(checker, platform::log::LevelFilter::Trace);

    // Changed sources replace the installed copies in place; the failing third project ends the
    // sync before pruning.
    std::vector<lock::Project> failing = source_projects(4, "changed");
    failing[2].sources = {lock::Source{lock::Source::LocalSrc{"deps/p2-1.0.0", std::string(64, '0')}}};
    SyncOutcome failed;
    const auto failure = sync(failing, failed);
    ASSERT_FALSE(failure);
    EXPECT_TRUE(platform::format_error_chain(failure.error())
                    .starts_with("incorrect checksum for project with `urn:acme:p2` in lockfile"));
    EXPECT_EQ(failed.installed, (std::vector<SyncedProject>{{"urn:acme:p0", "1.0.0"}, {"urn:acme:p1", "1.0.0"}}));
    EXPECT_TRUE(violations.empty()) << fmt::format("{}", fmt::join(violations, "\n"));
    const auto after_failure = env::parse_env_toml(read_file(join(env_dir, "env.toml"))).value();
    EXPECT_EQ(after_failure, env.manifest);
    ASSERT_EQ(after_failure.project.size(), 6u);
    EXPECT_EQ(after_failure.project[0].checksum->value,
              std::get<lock::Source::LocalSrc>(failing[0].sources[0].variant).checksum);
    EXPECT_EQ(after_failure.project[3].checksum->value,
              std::get<lock::Source::LocalSrc>(first[3].sources[0].variant).checksum);

    const std::vector<lock::Project> changed = source_projects(4, "changed");
    SyncOutcome synced;
    ASSERT_TRUE(sync(changed, synced));
    EXPECT_EQ(synced.installed.size(), 2u);
    EXPECT_EQ(synced.kept.size(), 2u);
    EXPECT_EQ(synced.pruned, (std::vector<SyncedProject>{{"urn:acme:x", "1.0.0"}, {"urn:acme:x", "2.0.0"}}));
    EXPECT_TRUE(violations.empty()) << fmt::format("{}", fmt::join(violations, "\n"));
    EXPECT_FALSE(std::filesystem::exists(join(env_dir, "lib/acme.x_1.0.0")));
    EXPECT_EQ(project_test::entry_count(join(env_dir, "lib")), 4u);
}

// A sync killed while writing `env.toml` leaves its temporary beside it; the next sync removes
// it, whether it writes the file or has nothing to do, but never the temporary of a writer still
// at work.
TEST_F(SyncManifestTest, TheNextSyncRemovesATemporaryManifestAKilledSyncLeft) {
    for (const bool installs : {false, true}) {
        SCOPED_TRACE(installs ? "a sync that installs" : "a sync with nothing to do");
        env = env::create_local_env(join(world.root, installs ? "env-installs" : "env-unchanged")).value();
        auto held = platform::fs::HeldDir::open(env.root).value();
        auto live =
            platform::fs::AtomicFileWriter::open_in(std::move(held), "env.toml", join(env.root, "env.toml")).value();
        // After the live writer opened: opening it sweeps too.
        write_file(env.root, ".env.toml.tmpK1ll3d", "# half a manif");
        lock::Lock lock;
        if (installs) lock.projects.push_back(source_project("p", "1.0.0"));
        auto synced = run_sync({lock, world.root, nullptr, {.no_prune = false}},
                               {env, {SyncWorld::fetcher(), project::make_runtime()}, {}});
        ASSERT_TRUE(synced.result) << chain_of(synced.result);
        EXPECT_EQ(synced.outcome.installed.size(), installs ? 1u : 0u);
        std::vector<std::string> temporaries;
        for (const auto& entry : std::filesystem::directory_iterator(env.root))
            if (entry.path().filename().string().starts_with(".env.toml.tmp"))
                temporaries.push_back(entry.path().filename().string());
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_NE(temporaries.front(), ".env.toml.tmpK1ll3d");
        ASSERT_TRUE(live.write("version = \"0.2\"\n"));
        ASSERT_TRUE(live.commit());
    }
}

} // namespace
} // namespace bundra::operations
