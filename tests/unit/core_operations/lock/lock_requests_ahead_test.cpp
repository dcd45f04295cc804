#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"

#include "core/auth/credential_keyring.hpp"

#include "core/lock/lockfile_writer.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bundra::operations {
namespace {

using test_support::HttpFixture;

constexpr int kProjects = 14;

std::string usage_json(int target, std::string_view constraint = "^1.0.0") {
    return R"({"resource": "pkg:bundra/bench/pkg)" + std::to_string(target) + R"(", "versionConstraint": ")" +
           std::string(constraint) + "\"}";
}

void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(platform::fs::fs_write(path, text).has_value());
}

// Which packages version `k` of pkg `i` uses: the same for every version (`same`), or a
// different set per version, so that what a package leads to depends on the version chosen.
std::vector<int> usage_targets(int i, std::size_t k, bool same) {
    std::vector<int> targets;
    for (const int step : {1, 2, 3, 4, 5}) {
        const bool kept = same ? (step % 2 == 1) : (step == 1 || step % 3 != static_cast<int>(k));
        if (kept && i + step < kProjects) targets.push_back(i + step);
    }
    return targets;
}

// How a usage of pkg `target` by pkg `i` constrains it. With `narrowed`, the even packages ask for
// pkg7's oldest version only, so a version of pkg7 guessed from an earlier usage may be dropped;
// with `pinned`, every third usage keeps to `~1.0.0`, so the solver takes back newest versions it
// chose and comes back to packages with other versions allowed.
std::string_view usage_constraint(int i, int target, bool narrowed, bool pinned) {
    if (narrowed && target == 7 && i % 2 == 0) return "=1.0.0";
    if (pinned && (i + target) % 3 == 0) return "~1.0.0";
    return "^1.0.0";
}

// pkg0 .. pkg13, each version using some of the next five, so that one project names several that
// nobody asked for yet; pkg0 leads to every other.
void write_index(const std::string& root, const std::vector<std::string>& versions_listed, bool same, bool narrowed,
                 bool pinned) {
    for (int i = 0; i < kProjects; ++i) {
        const std::string base = root + "/bench/pkg" + std::to_string(i);
        std::string versions;
        for (std::size_t k = 0; k < versions_listed.size(); ++k) {
            const std::string& version = versions_listed[k];
            std::string usages;
            for (const int target : usage_targets(i, k, same))
                usages += (usages.empty() ? "" : ", ") + usage_json(target, usage_constraint(i, target, narrowed, pinned));
            versions += std::string(versions.empty() ? "" : ", ") + R"({"version": ")" + version + R"(", "usage": [)" +
                        usages + R"(], "kpar_size": 1, "kpar_digest": "sha256:)" + std::string(64, '0') + "\"}";
            write_file(base + "/" + version + "/.project.json", R"({"name": "pkg)" + std::to_string(i) +
                                                                    R"(", "publisher": "bench", "version": ")" +
                                                                    version + R"(", "usage": [)" + usages + "]}");
            write_file(base + "/" + version + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
        }
        write_file(base + "/versions.json", R"({"versions": [)" + versions + "]}");
    }
}

struct Outcome {
    std::string lockfile_or_error;
    std::vector<std::string> records;
};

// Locks a project using pkg0 against the index, with `requests_ahead` requests run ahead of need.
Outcome lock_with(const HttpFixture& server, const std::string& project_dir, std::size_t requests_ahead,
                  std::shared_ptr<const auth::AuthPolicy> policy = std::make_shared<const auth::AuthPolicy>()) {
    platform::http::ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_requests_ahead = requests_ahead;
    const RunResources resources{platform::http::Client::build(settings).value(), project::make_runtime(),
                                 std::move(policy)};
    const RunContext context{project_dir, std::nullopt, project::LocalSrcProject::at(project_dir), std::nullopt};
    ResolutionOptions options;
    options.default_index = {server.url("/index/")};

    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    const auto provided = provided_projects_table(false);
    auto lock = compute_project_lock(options, config::Config{}, project_dir, {context, resources, provided});
    Outcome outcome;
    outcome.lockfile_or_error = lock ? lock::lock_to_toml(*lock).value() : platform::format_error_chain(*lock.error());
    for (const auto& entry : logger->entries())
        outcome.records.push_back(entry.target + ": " + entry.message);
    return outcome;
}

// Whether requests run ahead or one at a time, a lock gives the same lockfile or the same error,
// and every record in the same order: a failure of a request made ahead surfaces only where it
// would have been made. Requests made ahead for a version the solver might not keep stay few.
TEST(LockRequestsAhead, SameResultsAndRecordsAsOneAtATime) {
    struct Graph {
        std::string name;
        std::vector<std::string> versions;
        bool same_usages;
        bool narrowed = false;
        bool pinned = false;
        int kept_newest = 9; // a package whose newest version the lock keeps
    };
    struct Case {
        std::string name;
        std::vector<HttpFixture::Route> failing;
    };
    for (const Graph& graph :
         {Graph{"every version uses the same", {"1.1.0", "1.0.0"}, true},
          Graph{"usages differ between versions", {"1.2.0", "1.1.0", "1.0.0"}, false},
          Graph{"a later usage narrows a guessed choice", {"1.2.0", "1.1.0", "1.0.0"}, false, true},
          Graph{"pins take back newest versions", {"1.2.0", "1.1.0", "1.0.1", "1.0.0"}, false, false, true, 1}}) {
        SCOPED_TRACE(graph.name);
        const auto dir = platform::fs::TempDir::create().value();
        write_index(dir.path() + "/index", graph.versions, graph.same_usages, graph.narrowed, graph.pinned);
        const std::string project_dir = dir.path() + "/app";
        write_file(project_dir + "/.project.json",
                   R"({"name": "app", "version": "0.1.0", "usage": [)" + usage_json(0) + "]}");
        write_file(project_dir + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
        // The first version listed is the one chosen.
        const std::string chosen_entry =
            "/index/bench/pkg" + std::to_string(graph.kept_newest) + "/" + graph.versions.front() + "/.meta.json";
        const std::vector<Case> cases = {
            {"whole graph", {}},
            {"versions of a later usage fail", {{.path = "/index/bench/pkg6/versions.json", .status = 500}}},
            {"versions of a later usage do not parse",
             {{.path = "/index/bench/pkg6/versions.json", .body = R"({"versions": [{"version": )"}}},
            {"entry file of a chosen version fails", {{.path = chosen_entry, .status = 503}}},
            {"versions of the last package fail", {{.path = "/index/bench/pkg13/versions.json", .status = 500}}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto routes = c.failing;
            routes.push_back(HttpFixture::files_route(dir.path() + "/index"));
            routes.back().path = "/index/";
            const HttpFixture server(routes);
            const Outcome one_at_a_time = lock_with(server, project_dir, 0);
            const std::size_t requests_one_at_a_time = server.request_paths().size();
            const Outcome ahead = lock_with(server, project_dir, 16);
            const std::size_t requests_ahead = server.request_paths().size() - requests_one_at_a_time;
            EXPECT_EQ(ahead.lockfile_or_error, one_at_a_time.lockfile_or_error);
            EXPECT_EQ(ahead.records, one_at_a_time.records);
            if (c.failing.empty()) {
                // After a failure, how many requests made ahead reached the server depends on timing.
                EXPECT_LE(requests_ahead * 5, requests_one_at_a_time * 6);
                EXPECT_NE(one_at_a_time.lockfile_or_error.find("pkg13"), std::string::npos);
            } else {
                EXPECT_NE(one_at_a_time.lockfile_or_error.find(c.failing.front().path.substr(7)), std::string::npos)
                    << one_at_a_time.lockfile_or_error;
            }
        }
    }
}

// pkg `i` of the index at `root` in one version, 1.0.0, with the given usages (JSON objects).
void write_package(const std::string& root, int i, const std::string& usages) {
    const std::string base = root + "/bench/pkg" + std::to_string(i);
    write_file(base + "/versions.json", R"({"versions": [{"version": "1.0.0", "usage": [)" + usages +
                                            R"(], "kpar_size": 1, "kpar_digest": "sha256:)" + std::string(64, '0') +
                                            "\"}]}");
    write_file(base + "/1.0.0/.project.json", R"({"name": "pkg)" + std::to_string(i) +
                                                  R"(", "publisher": "bench", "version": "1.0.0", "usage": [)" +
                                                  usages + "]}");
    write_file(base + "/1.0.0/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
}

// Locks, 16 requests ahead, an app using pkg0, pkg1 and pkg2 of the index at `dir`/index, whose
// `versions.json` of the `gated` packages answer only once all of them were asked for (one at a
// time, the first would wait until the fixture gives up).
Outcome lock_app_with_gated(const std::string& dir, std::initializer_list<int> gated,
                            std::shared_ptr<const auth::AuthPolicy> policy = std::make_shared<const auth::AuthPolicy>(),
                            std::optional<std::string> authorization = std::nullopt,
                            std::vector<HttpFixture::LoggedRequest>* requests = nullptr) {
    const std::string index = dir + "/index";
    const std::string project_dir = dir + "/app";
    write_file(project_dir + "/.project.json", R"({"name": "app", "version": "0.1.0", "usage": [)" + usage_json(0) +
                                                   ", " + usage_json(1) + ", " + usage_json(2) + "]}");
    write_file(project_dir + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
    std::vector<HttpFixture::Route> routes;
    for (const int package : gated) {
        const std::string path = "/bench/pkg" + std::to_string(package) + "/versions.json";
        routes.push_back({.path = "/index" + path,
                          .body = platform::fs::fs_read_to_string(index + path).value(),
                          .authorization = authorization,
                          .gate = gated.size()});
    }
    routes.push_back(HttpFixture::files_route(index, authorization));
    routes.back().path = "/index/";
    const HttpFixture server(routes);
    Outcome outcome = lock_with(server, project_dir, 16, std::move(policy));
    if (requests != nullptr) *requests = server.requests();
    return outcome;
}

// The project's own usages are asked for together as soon as the index is known (the first of
// them learns its endpoints), not one round trip each.
TEST(LockRequestsAhead, TheProjectsOwnUsagesAreAskedForTogether) {
    const auto dir = platform::fs::TempDir::create().value();
    write_index(dir.path() + "/index", {"1.1.0", "1.0.0"}, true, false, false);
    const Outcome locked = lock_app_with_gated(dir.path(), {1, 2});
    EXPECT_NE(locked.lockfile_or_error.find("pkg13"), std::string::npos) << locked.lockfile_or_error;
}

// An answer asked for ahead is read as it comes in, while the solver still waits for another, and
// what its likely version uses is asked for then: pkg1's `versions.json` answers only once pkg3's
// was asked for too, and pkg3 is known only from pkg2's answer. Were pkg2 read only when the
// solver comes to it (after pkg1), pkg1 would wait until the fixture gives up.
TEST(LockRequestsAhead, AChainIsFollowedWhileTheSolverWaits) {
    const auto dir = platform::fs::TempDir::create().value();
    const std::string index = dir.path() + "/index";
    write_package(index, 0, "");
    write_package(index, 1, "");
    write_package(index, 2, usage_json(3, "~1.0.0"));
    write_package(index, 3, "");
    const Outcome locked = lock_app_with_gated(dir.path(), {1, 3});
    EXPECT_NE(locked.lockfile_or_error.find("pkg3"), std::string::npos) << locked.lockfile_or_error;
}

// The files the lock reads of a chosen version are asked for while the solve goes on, not once it
// is through: in a chain pkg0 -> pkg1 -> ... -> pkg23, pkg0's `.project.json` and pkg23's
// `versions.json` answer only once both were asked for. pkg0's choice stands through the next few
// well before the solve needs pkg23, some twenty choices on; were the files asked for after the
// solve, the solver would wait for pkg23 until the fixture gives up.
TEST(LockRequestsAhead, ADecidedVersionsFilesAreAskedForDuringTheSolve) {
    constexpr int kChain = 24;
    const auto dir = platform::fs::TempDir::create().value();
    const std::string index = dir.path() + "/index";
    for (int i = 0; i < kChain; ++i)
        write_package(index, i, i + 1 < kChain ? usage_json(i + 1) : "");
    const std::string project_dir = dir.path() + "/app";
    write_file(project_dir + "/.project.json",
               R"({"name": "app", "version": "0.1.0", "usage": [)" + usage_json(0) + "]}");
    write_file(project_dir + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
    const std::string last = "/bench/pkg" + std::to_string(kChain - 1) + "/versions.json";
    std::vector<HttpFixture::Route> routes;
    for (const std::string& path : {std::string("/bench/pkg0/1.0.0/.project.json"), last})
        routes.push_back(
            {.path = "/index" + path, .body = platform::fs::fs_read_to_string(index + path).value(), .gate = 2});
    routes.push_back(HttpFixture::files_route(index));
    routes.back().path = "/index/";
    const HttpFixture server(routes);
    const Outcome locked = lock_with(server, project_dir, 16);
    // A gate given up answers 504, which fails the lock (naming the last package too).
    EXPECT_NE(locked.lockfile_or_error.find("name = \"pkg" + std::to_string(kChain - 1) + "\""), std::string::npos)
        << locked.lockfile_or_error;
}

// The ways a lock's requests carry credentials: a URL-glob credential the index asks for or does
// not, and a credential stored by `auth login`, each for every loopback port.
struct CredentialShape {
    const char* name;
    std::optional<std::string> wanted; // the Authorization the index asks for
    bool glob = false;                 // a URL-glob Basic credential "user:pw", else a stored bearer "tok-1"
};
constexpr std::string_view kBasicUserPw = "Basic dXNlcjpwdw==";

std::vector<CredentialShape> credential_shapes() {
    return {{"URL-glob credential asked for", std::string(kBasicUserPw), true},
            {"URL-glob credential not asked for", std::nullopt, true},
            {"stored credential asked for", "Bearer tok-1", false}};
}

class CredentialLock : public ::testing::Test {
protected:
    std::shared_ptr<platform::keyring::MemoryBackend> keyring = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting scoped_keyring{keyring};
    platform::fs::TempDir store_dir = platform::fs::TempDir::create().value();

    std::shared_ptr<const auth::AuthPolicy> policy(const CredentialShape& shape) const {
        auth::GlobCredentialList globs;
        const std::string glob = "http://127.0.0.1:*/**";
        if (shape.glob) auth::auth_policy_push_basic(globs, glob, "user", "pw");
        const std::string blob = shape.glob ? R"({"version":1,"credentials":[]})"
                                            : R"({"version":1,"credentials":[{"key":"k","globs":[")" + glob +
                                                  R"("],"scheme":"bearer","secret":"tok-1"}]})";
        EXPECT_TRUE(auth::credential_keyring_set(blob).has_value());
        return std::make_shared<const auth::AuthPolicy>(
            auth::build_url_glob_set(std::move(globs)).value(),
            std::make_shared<const auth::CredentialStore>(
                auth::CredentialStore{store_dir.path() + "/credentials.lock"}));
    }
};

// Each path's requests carry, in order, what the shape sends: nothing, then the credential only
// after a refusal (every request where the index asks for it, else only a path it lacks).
void expect_credentials_sent(const CredentialShape& shape, const std::vector<HttpFixture::LoggedRequest>& requests) {
    std::map<std::string, std::vector<std::string>> sent;
    for (const auto& request : requests)
        sent[request.path].push_back(request.header("Authorization"));
    ASSERT_FALSE(sent.empty());
    const std::string credential = shape.glob ? std::string(kBasicUserPw) : "Bearer tok-1";
    std::size_t refused = 0;
    for (const auto& [path, values] : sent) {
        SCOPED_TRACE(path);
        const bool lacking = path.ends_with("bundra-index-config.json");
        refused += values.size() == 2 ? 1 : 0;
        if (shape.wanted || lacking)
            EXPECT_EQ(values, (std::vector<std::string>{"", credential}));
        else
            EXPECT_EQ(values, std::vector<std::string>{""});
    }
    EXPECT_GT(refused, 0u);
}

// With credentials too, requests made ahead give the lockfile and records of one request at a
// time, and send nothing one at a time would not.
TEST_F(CredentialLock, SameResultsAndRecordsAsOneAtATime) {
    for (const CredentialShape& shape : credential_shapes()) {
        SCOPED_TRACE(shape.name);
        const auto dir = platform::fs::TempDir::create().value();
        write_index(dir.path() + "/index", {"1.1.0", "1.0.0"}, true, false, false);
        const std::string project_dir = dir.path() + "/app";
        write_file(project_dir + "/.project.json",
                   R"({"name": "app", "version": "0.1.0", "usage": [)" + usage_json(0) + "]}");
        write_file(project_dir + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
        std::vector<HttpFixture::Route> routes{HttpFixture::files_route(dir.path() + "/index", shape.wanted)};
        routes.back().path = "/index/";
        const HttpFixture server(routes);
        const Outcome one_at_a_time = lock_with(server, project_dir, 0, policy(shape));
        const auto requests_one_at_a_time = server.requests();
        const Outcome ahead = lock_with(server, project_dir, 16, policy(shape));
        const auto all = server.requests();
        const std::vector<HttpFixture::LoggedRequest> requests_ahead(
            all.begin() + static_cast<std::ptrdiff_t>(requests_one_at_a_time.size()), all.end());
        EXPECT_NE(one_at_a_time.lockfile_or_error.find("pkg13"), std::string::npos) << one_at_a_time.lockfile_or_error;
        EXPECT_EQ(ahead.lockfile_or_error, one_at_a_time.lockfile_or_error);
        EXPECT_EQ(ahead.records, one_at_a_time.records);
        expect_credentials_sent(shape, requests_one_at_a_time);
        expect_credentials_sent(shape, requests_ahead);
    }
}

// The project's own usages are asked for together with credentials as without: two `versions.json`
// that answer only once both were asked for, the credential in both when the index asks for it.
TEST_F(CredentialLock, TheProjectsOwnUsagesAreAskedForTogether) {
    for (const CredentialShape& shape : credential_shapes()) {
        SCOPED_TRACE(shape.name);
        const auto dir = platform::fs::TempDir::create().value();
        write_index(dir.path() + "/index", {"1.1.0", "1.0.0"}, true, false, false);
        std::vector<HttpFixture::LoggedRequest> requests;
        const Outcome locked = lock_app_with_gated(dir.path(), {1, 2}, policy(shape), shape.wanted, &requests);
        EXPECT_NE(locked.lockfile_or_error.find("pkg13"), std::string::npos) << locked.lockfile_or_error;
        expect_credentials_sent(shape, requests);
    }
}

} // namespace
} // namespace bundra::operations
