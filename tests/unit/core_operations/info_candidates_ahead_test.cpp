#include "core/operations/run_fetcher.hpp"
#include "core/resolve/info_lookup.hpp"
#include "core/resolve/log_targets.hpp"
#include "core/resolve/standard_resolver.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace bundra::operations {
namespace {

using test_support::HttpFixture;

constexpr int kListedVersions = 40;
// The fixture's listen queue holds 5 connections: a window that opens more at once makes the
// kernel drop some, and each dropped one waits a second for TCP to try again.
constexpr std::size_t kFixtureWindow = 4;

void write_entry_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(platform::fs::fs_write(path, text).has_value());
}

std::string listed_version(int k) { return "1." + std::to_string(k) + ".0"; }

// pkg:bundra/demo/lib in 40 versions. Some are broken: version 1.3.0's `.project.json` names a
// version that is no semantic version, 1.7.0 has no `.meta.json`, and the server fails 1.11.0's
// `.project.json` (a route). 1.39.0's `.project.json` claims 0.1.0, so 1.38.0 wins.
void write_wide_index(const std::string& root) {
    const std::string base = root + "/demo/lib";
    std::string listed;
    for (int k = 0; k < kListedVersions; ++k) {
        const std::string version = listed_version(k);
        const std::string claimed = k == 3 ? "latest" : k == 39 ? "0.1.0" : version;
        // Newest first, as an index lists them.
        listed = R"({"version": ")" + version + R"(", "usage": [], "kpar_size": 1, "kpar_digest": "sha256:)" +
                 std::string(64, '0') + "\"}" + (listed.empty() ? "" : ", ") + listed;
        write_entry_file(base + "/" + version + "/.project.json",
                   R"({"name": "lib", "publisher": "demo", "version": ")" + claimed + R"(", "usage": []})");
        if (k != 7)
            write_entry_file(base + "/" + version + "/.meta.json", R"({"index": {}, "created": "2025-01-01T00:00:00Z"})");
    }
    write_entry_file(base + "/versions.json", R"({"versions": [)" + listed + "]}");
}

struct InfoOutcome {
    std::string chosen_or_error;
    std::vector<std::string> records;
};

InfoOutcome info_with(const HttpFixture& server, std::size_t requests_ahead) {
    platform::http::ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_requests_ahead = requests_ahead;
    const RunResources resources{platform::http::Client::build(settings).value(), project::make_runtime(),
                                 std::make_shared<const auth::AuthPolicy>()};
    const auto resolver = resolve::build_standard_resolver(
        std::nullopt, run_fetcher(resources),
        std::vector<index::IndexLocation>{index::parse_index_location(server.url("/index/")).value()},
        resources.runtime);

    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    auto found = resolve::info_resolve_candidates(
        resolve::ResolvableUsage::of_iri(platform::iri::Iri::parse("pkg:bundra/demo/lib").value()), resolver);
    InfoOutcome outcome;
    outcome.chosen_or_error = found ? found->info.version + " " + found->info.name : platform::format_error_chain(found.error());
    for (const auto& entry : logger->entries())
        outcome.records.push_back(entry.target + ": " + entry.message);
    return outcome;
}

// How many of info's own records hold `text`.
std::ptrdiff_t info_warnings(const InfoOutcome& outcome, std::string_view text) {
    const std::string prefix = std::string(resolve::log_targets::info) + ": ";
    return std::ranges::count_if(outcome.records, [&](const std::string& record) {
        return record.starts_with(prefix) && record.find(text) != std::string::npos;
    });
}

std::vector<HttpFixture::Route> wide_index_routes(const std::string& root, std::vector<HttpFixture::Route> first) {
    first.push_back({.path = "/index/demo/lib/1.11.0/.project.json", .status = 500});
    first.push_back(HttpFixture::files_route(root));
    first.back().path = "/index/";
    return first;
}

// `info` reads every candidate, the next ones' files asked for meanwhile: the same choice, and
// the same records and warnings in the same order, as reading them one request at a time.
TEST(InfoCandidatesAhead, SameChoiceAndRecordsAsOneAtATime) {
    const auto dir = platform::fs::TempDir::create().value();
    write_wide_index(dir.path() + "/index");
    const HttpFixture server(wide_index_routes(dir.path() + "/index", {}));

    const InfoOutcome one_at_a_time = info_with(server, 0);
    const std::size_t requests_one_at_a_time = server.request_paths().size();
    const InfoOutcome ahead = info_with(server, kFixtureWindow);
    const std::size_t requests_ahead = server.request_paths().size() - requests_one_at_a_time;

    EXPECT_EQ(one_at_a_time.chosen_or_error, "1.38.0 lib");
    EXPECT_EQ(ahead.chosen_or_error, one_at_a_time.chosen_or_error);
    EXPECT_EQ(ahead.records, one_at_a_time.records);
    EXPECT_EQ(info_warnings(one_at_a_time, "ignoring a project because"), 2);
    EXPECT_EQ(info_warnings(one_at_a_time, "skipped as they are not semantic versions latest"), 1);
    // Every candidate is read either way; only a `.meta.json` whose `.project.json` failed is
    // asked for in vain.
    EXPECT_GE(requests_ahead, requests_one_at_a_time);
    EXPECT_LE(requests_ahead, requests_one_at_a_time + 2);
}

// The two newest candidates' `.project.json` answer only once both were asked for together (one
// at a time, the first would wait until the fixture gives up): the window really runs ahead.
TEST(InfoCandidatesAhead, TheNextCandidatesAreAskedForTogether) {
    const auto dir = platform::fs::TempDir::create().value();
    const std::string root = dir.path() + "/index";
    write_wide_index(root);
    std::vector<HttpFixture::Route> gated;
    for (const int k : {kListedVersions - 1, kListedVersions - 2}) {
        const std::string path = "/demo/lib/" + listed_version(k) + "/.project.json";
        gated.push_back({.path = "/index" + path, .body = platform::fs::fs_read_to_string(root + path).value(), .gate = 2});
    }
    const HttpFixture server(wide_index_routes(root, gated));
    const InfoOutcome ahead = info_with(server, kFixtureWindow);
    EXPECT_EQ(ahead.chosen_or_error, "1.38.0 lib");
    // Only the two broken candidates are passed over: neither gated one failed.
    EXPECT_EQ(info_warnings(ahead, "ignoring a project because"), 2);
}

} // namespace
} // namespace bundra::operations
