#include "core/resolve/combined_resolver.hpp"
#include "core/solve/solve_usages.hpp"

#include "core/index/index_location.hpp"

#include "tests/unit/core_resolve/combined_test_support.hpp"
#include "tests/unit/core_resolve/resolve_test_support.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

using resolve_test::InstalledEnv;
using resolve_test::kind_text;
using resolve_test::ServedIndex;
using resolve_test::write_demo;

// A `versions.json` entry; the archive is never fetched here.
std::string listed_entry(std::string_view version, std::string_view usage = "") {
    return fmt::format(R"({{"version": "{}", "usage": [{}], "kpar_size": 1, "kpar_digest": "sha256:{}"}})", version,
                       usage, std::string(64, 'a'));
}

// The solver over an index listing demo 1.0.0 and 2.0.0 and an environment holding one copy of
// demo: the version it keeps is compared with the copy once it is kept, a version it never
// reaches is not read, and when the listed usages cannot be met (a republished 2.0.0) the solver
// reaches the installed copy, offered last, which the republished version did not claim. Only
// the compared version's two files are asked for.
TEST(InstalledPairingTest, TheSolverComparesOnlyTheVersionsItReaches) {
    struct Case {
        std::string name;
        std::string installed_version;
        std::string installed_source; // "one" and "two" are the index's own
        std::string listed_usage;     // of both versions in the listing
        std::string kind;             // of the solved demo; "{lib}" stands for the copy
        std::vector<std::string> files;
    };
    const std::string base_usage = R"({"resource": "pkg:bundra/acme/base", "versionConstraint": "^9.0.0"})";
    const std::vector<std::string> two_files{"/acme/demo/2.0.0/.meta.json", "/acme/demo/2.0.0/.project.json"};
    const std::vector<Case> cases{
        {"the kept version installed", "2.0.0", "two", "", "CachedIndexProject 2.0.0 {lib}", two_files},
        {"an older version installed", "1.0.0", "one", "", "IndexProject 2.0.0", {}},
        {"the kept version republished", "2.0.0", "changed since", "", "IndexProject 2.0.0", two_files},
        {"the listed versions unsatisfiable", "2.0.0", "changed since", base_usage, "DanglingLocalProject {lib}",
         two_files},
    };
    project::RuntimeHandle runtime = project::make_runtime();
    for (const Case& c : cases) {
        platform::fs::TempDir work = platform::fs::TempDir::create().value();
        ServedIndex index;
        index.publish(write_demo(work.path() + "/one", "1.0.0", "one", "SHA256"), "1.0.0");
        index.publish(write_demo(work.path() + "/two", "2.0.0", "two", "SHA256"), "2.0.0");
        index.serve("acme/demo/versions.json",
                    fmt::format(R"({{"versions": [{}, {}]}})", listed_entry("2.0.0", c.listed_usage),
                                listed_entry("1.0.0", c.listed_usage)));
        index.serve("acme/base/versions.json", fmt::format(R"({{"versions": [{}]}})", listed_entry("1.0.0")));
        InstalledEnv installed(work.path());
        installed.install(write_demo(work.path() + "/copy", c.installed_version, c.installed_source, "SHA256"),
                          c.installed_version);
        const std::string lib = installed.env().root + "/" + installed.env().manifest.project.at(0).path;

        resolve::IndexResolver indexes{{}, runtime};
        indexes.indexes.resolvers.push_back(resolve::IndexEnvResolver{index::IndexEnvironment(
            index::parse_index_location(index.url()).value(), resolve_test::loopback_fetcher())});
        resolve::CombinedResolver resolver{
            resolve::FileResolver{}, resolve::LocalEnvResolver{installed.env()}, {}, std::move(indexes)};
        auto solved =
            solve_usages({testing::resource_usage("pkg:bundra/acme/demo")}, std::nullopt, std::move(resolver));
        ASSERT_TRUE(solved.has_value()) << c.name;
        ASSERT_TRUE(solved->contains("pkg:bundra/acme/demo")) << c.name;
        std::string kind = c.kind;
        if (const auto at = kind.find("{lib}"); at != std::string::npos) kind.replace(at, 5, lib);
        EXPECT_EQ(kind_text(solved->at("pkg:bundra/acme/demo")), kind) << c.name;
        std::vector<std::string> files;
        for (const std::string& request : index.requests())
            if (request.starts_with("/acme/demo/") && !request.ends_with("versions.json")) files.push_back(request);
        std::ranges::sort(files);
        EXPECT_EQ(files, c.files) << c.name;
    }
}

} // namespace
} // namespace bundra::solve
