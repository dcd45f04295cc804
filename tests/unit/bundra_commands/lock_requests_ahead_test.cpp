/*
 * Computes the lock of one project twice against the same local HTTP index, first with no requests
 * ahead of need and then with up to 16, and compares the results. The index is a folder of
 * generated JSON files whose projects use one another, so resolving one project leads on to many
 * more. Besides the whole graph, two cases make one index file answer with a server error. A run
 * is reduced to plain strings, the lockfile or error text and the log records, so that a
 * difference shows up as a simple comparison.
 */
#include "bundra/commands/lock_command.hpp"
#include "bundra/commands/provided_projects.hpp"

#include "core/lock/lockfile_writer.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bundra::cli {
namespace {

using test_support::HttpFixture;

constexpr int kProjects = 14;

// The constraint ^1.0.0 admits both generated versions, 1.0.0 and 1.1.0, so the resolver has a
// choice for each usage.
std::string usage_json(int target) {
    return R"({"resource": "pkg:bundra/bench/pkg)" + std::to_string(target) + R"(", "versionConstraint": "^1.0.0"})";
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper but does not
// stop the calling test.
void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(platform::fs::fs_write(path, text).has_value());
}

// pkg0 .. pkg13 in two versions each; pkg i uses i+1, i+3 and i+5 where they exist, so that one
// project names several that nobody asked for yet.
void write_index(const std::string& root) {
    for (int i = 0; i < kProjects; ++i) {
        std::string usages;
        for (const int step : {1, 3, 5}) {
            // Usages point to higher numbers, so the graph has no cycles and ends at pkg13, which
            // uses nothing. For pkg10 the steps give pkg11 and pkg13, while 15 is out of range and
            // skipped.
            if (i + step >= kProjects) continue;
            usages += (usages.empty() ? "" : ", ") + usage_json(i + step);
        }
        const std::string base = root + "/bench/pkg" + std::to_string(i);
        std::string versions;
        for (const char* version : {"1.1.0", "1.0.0"}) {
            // The usages are repeated here and in the version's own .project.json, and both are
            // built from the same string so that they agree.
            versions += std::string(versions.empty() ? "" : ", ") + R"({"version": ")" + version +
                        R"(", "usage": [)" + usages + R"(], "kpar_size": 1, "kpar_digest": "sha256:)" +
                        std::string(64, '0') + "\"}";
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
Outcome lock_with(const HttpFixture& server, const std::string& project_dir, std::size_t requests_ahead) {
    // Client and runtime are built anew for each call, so the second run does not reuse those of
    // the first.
    platform::http::ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_requests_ahead = requests_ahead;
    const RunResources resources{platform::http::Client::build(settings).value(), project::make_runtime(),
                                 std::make_shared<const auth::AuthPolicy>()};
    const RunContext context{project_dir, std::nullopt, project::LocalSrcProject::at(project_dir), std::nullopt};
    ResolutionOptions options;
    options.default_index = {server.url("/index/")};

    auto logger = std::make_shared<platform::log::CaptureLogger>();
    // Trace level lets records of all levels take part in the comparison.
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    auto lock = compute_project_lock(options, config::Config{}, project_dir, context, resources,
                                     provided_projects_table(false));
    Outcome outcome;
    // Success and failure share one string, so a run that fails where the other succeeds also
    // shows up as a difference.
    outcome.lockfile_or_error = lock ? lock::lock_to_toml(*lock).value() : platform::format_error_chain(*lock.error());
    for (const auto& entry : logger->entries())
        outcome.records.push_back(entry.target + ": " + entry.message);
    return outcome;
}

// Whether requests run ahead or one at a time, a lock gives the same lockfile or the same error,
// and every record in the same order: a failure of a request made ahead surfaces only where it
// would have been made.
TEST(LockRequestsAhead, SameResultsAndRecordsAsOneAtATime) {
    const auto dir = platform::fs::TempDir::create().value();
    write_index(dir.path() + "/index");
    const std::string project_dir = dir.path() + "/app";
    write_file(project_dir + "/.project.json",
               R"({"name": "app", "version": "0.1.0", "usage": [)" + usage_json(0) + "]}");
    write_file(project_dir + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");

    struct Case {
        std::string name;
        std::vector<HttpFixture::Route> failing;
    };
    // pkg0 uses pkg1, pkg3 and pkg5, so pkg6 is first met through those. For pkg9 the failing file
    // belongs to 1.1.0, the greater of the two versions.
    const std::vector<Case> cases = {
        {"whole graph", {}},
        {"versions of a later usage fail", {{.path = "/index/bench/pkg6/versions.json", .status = 500}}},
        {"entry file of a chosen version fails", {{.path = "/index/bench/pkg9/1.1.0/.meta.json", .status = 503}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto routes = c.failing;
        // The failing routes stand in the list before the route that serves the whole folder,
        // whose path also covers theirs.
        routes.push_back(HttpFixture::files_route(dir.path() + "/index"));
        routes.back().path = "/index/";
        // Both runs talk to the same server, so the port in their URLs, and with it the logged
        // text, is the same.
        const HttpFixture server(routes);
        const Outcome one_at_a_time = lock_with(server, project_dir, 0);
        const Outcome ahead = lock_with(server, project_dir, 16);
        EXPECT_EQ(ahead.lockfile_or_error, one_at_a_time.lockfile_or_error);
        EXPECT_EQ(ahead.records, one_at_a_time.records);
        if (c.failing.empty()) {
            // pkg13 is the end of the graph, for example through pkg0, pkg3, pkg8 and pkg13, so
            // its name in the lockfile shows that the whole depth was resolved.
            EXPECT_NE(one_at_a_time.lockfile_or_error.find("pkg13"), std::string::npos);
        } else {
            // Dropping the seven characters of "/index/" leaves, for example,
            // "bench/pkg6/versions.json", which the error has to contain. This shows that the run
            // failed for the intended reason and that the two did not merely agree on some other
            // error.
            EXPECT_NE(one_at_a_time.lockfile_or_error.find(c.failing.front().path.substr(7)), std::string::npos)
                << one_at_a_time.lockfile_or_error;
        }
    }
}

} // namespace
} // namespace bundra::cli
