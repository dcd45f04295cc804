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

// demo in `dir` as `write_demo` writes it, with `usage` (JSON objects) in its `.project.json`.
std::string write_demo_using(const std::string& dir, std::string_view version, std::string_view source,
                             std::string_view usage) {
    write_demo(dir, version, source, "SHA256");
    resolve_test::write_file(
        dir, ".project.json",
        fmt::format(R"({{"name":"demo","publisher":"acme","version":"{}","usage":[{}]}})", version, usage));
    return dir;
}

// Copies of demo installed in an environment of `work`, each as `write_demo_using` writes it with
// `own_usage` ("one" and "two" are the index's own sources; "damaged" leaves an unreadable copy).
struct Copy {
    std::string version;
    std::string source;
};

void install_copies(InstalledEnv& installed, const std::string& work, const std::vector<Copy>& copies,
                    std::string_view own_usage) {
    for (std::size_t n = 0; n < copies.size(); ++n) {
        const Copy& copy = copies[n];
        const std::string dir = fmt::format("{}/copy{}", work, n);
        if (copy.source == "two")
            write_demo_using(dir, copy.version, copy.source, own_usage);
        else
            write_demo(dir, copy.version, copy.source, "SHA256");
        if (copy.source == "damaged") resolve_test::write_file(dir, ".project.json", R"({"name": "demo", garbage)");
        // An install joins copies of one version into one entry: a second one goes in under
        // another version and is then listed under its own, two entries of one version.
        const std::string placeholder = n == 0 ? copy.version : fmt::format("{}-placeholder{}", copy.version, n);
        installed.install(write_demo(dir + "-listed", placeholder, "listed", "SHA256"), placeholder);
        installed.replace_files(n, dir);
        installed.list_as(n, copy.version);
    }
}

// The solve of a usage of `root` over `index` and the copies `installed`.
auto solve_over(const ServedIndex& index, const InstalledEnv& installed, const std::string& root,
                const project::RuntimeHandle& runtime) {
    resolve::IndexResolver indexes{{}, runtime};
    indexes.indexes.resolvers.push_back(resolve::IndexEnvResolver{index::IndexEnvironment(
        index::parse_index_location(index.url()).value(), resolve_test::loopback_fetcher())});
    resolve::CombinedResolver resolver{
        resolve::FileResolver{}, resolve::LocalEnvResolver{installed.env()}, {}, std::move(indexes)};
    return solve_usages({testing::resource_usage(root)}, std::nullopt, std::move(resolver));
}

// `text` with each "{libN}" standing for the directory of the Nth installed copy.
std::string with_libs(std::string text, const InstalledEnv& installed, std::size_t copies) {
    for (std::size_t n = 0; n < copies; ++n) {
        const std::string mark = fmt::format("{{lib{}}}", n);
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), installed.lib(n));
    }
    return text;
}

// The files of demo's versions the index was asked for, in order.
std::vector<std::string> demo_files_asked(const ServedIndex& index) {
    std::vector<std::string> files;
    for (const std::string& request : index.requests())
        if (request.starts_with("/acme/demo/") && !request.ends_with("versions.json")) files.push_back(request);
    std::ranges::sort(files);
    return files;
}

// The solver over an index listing demo 1.0.0 and 2.0.0 (whose files name `own_usage`) and base
// 1.0.0, and an environment holding copies of demo: the version it keeps is compared with the
// copies of that version once it is kept, every one of them, a version it never reaches is not
// read, and when the listed usages cannot be met (a republished 2.0.0) the solver reaches the
// installed copy, offered last, which the republished version did not claim. A kept version that
// is a copy is read from the copy, its usages too: where the listing names others than the
// version's own files (and so the copy) hold, the solve is the copy's, whether the listing's
// could be met, could not, or named a package nowhere to be found. Only the compared version's
// two files are asked for.
TEST(InstalledPairingTest, TheSolverComparesOnlyTheVersionsItReaches) {
    struct Case {
        std::string name;
        std::vector<Copy> installed;
        std::string listed_usage; // of both versions in the listing
        std::string own_usage;    // in the files of 2.0.0 and of a copy of them
        std::string kind;         // of the solved demo; "{libN}" stands for the Nth copy
        std::string base;         // the kind of the solved base, if solved
        std::vector<std::string> files;
    };
    const std::string base_usage = R"({"resource": "pkg:bundra/acme/base", "versionConstraint": "^9.0.0"})";
    const std::string base_one = R"({"resource": "pkg:bundra/acme/base", "versionConstraint": "^1.0.0"})";
    const std::string nowhere = R"({"resource": "pkg:bundra/acme/nowhere"})";
    const std::vector<std::string> two_files{"/acme/demo/2.0.0/.meta.json", "/acme/demo/2.0.0/.project.json"};
    // clang-format off
    const std::vector<Case> cases{
        {"the kept version installed", {{"2.0.0", "two"}}, "", "", "CachedIndexProject 2.0.0 {lib0}", "", two_files},
        {"an older version installed", {{"1.0.0", "one"}}, "", "", "IndexProject 2.0.0", "", {}},
        {"the kept version republished", {{"2.0.0", "changed since"}}, "", "", "IndexProject 2.0.0", "", two_files},
        {"the listed versions unsatisfiable", {{"2.0.0", "changed since"}}, base_usage, "",
         "DanglingLocalProject {lib0}", "", two_files},
        {"the listing names a usage the copy lacks", {{"2.0.0", "two"}}, base_usage, base_one,
         "CachedIndexProject 2.0.0 {lib0}", "IndexProject 1.0.0", two_files},
        {"the listing names a usage the copy and its files lack", {{"2.0.0", "two"}}, base_one, "",
         "CachedIndexProject 2.0.0 {lib0}", "", two_files},
        {"the listing names a package the index lacks", {{"2.0.0", "two"}}, nowhere, "",
         "CachedIndexProject 2.0.0 {lib0}", "", two_files},
        {"two copies of the kept version, the matching one first", {{"2.0.0", "two"}, {"2.0.0", "changed since"}},
         "", "", "CachedIndexProject 2.0.0 {lib0}", "", two_files},
        {"two copies of the kept version, the matching one second", {{"2.0.0", "changed since"}, {"2.0.0", "two"}},
         "", "", "CachedIndexProject 2.0.0 {lib1}", "", two_files},
        {"a copy whose information is not JSON", {{"2.0.0", "damaged"}}, "", "", "IndexProject 2.0.0", "", {}},
        {"two copies of the kept version, the first damaged", {{"2.0.0", "damaged"}, {"2.0.0", "two"}}, "", "",
         "CachedIndexProject 2.0.0 {lib1}", "", two_files},
    };
    // clang-format on
    const project::RuntimeHandle runtime = project::make_runtime();
    for (const Case& c : cases) {
        platform::fs::TempDir work = platform::fs::TempDir::create().value();
        ServedIndex index;
        index.publish(write_demo(work.path() + "/one", "1.0.0", "one", "SHA256"), "1.0.0");
        index.publish(write_demo_using(work.path() + "/two", "2.0.0", "two", c.own_usage), "2.0.0");
        index.serve("acme/demo/versions.json",
                    fmt::format(R"({{"versions": [{}, {}]}})", listed_entry("2.0.0", c.listed_usage),
                                listed_entry("1.0.0", c.listed_usage)));
        index.serve("acme/base/versions.json", fmt::format(R"({{"versions": [{}]}})", listed_entry("1.0.0")));
        InstalledEnv installed(work.path());
        install_copies(installed, work.path(), c.installed, c.own_usage);

        auto solved = solve_over(index, installed, "pkg:bundra/acme/demo", runtime);
        ASSERT_TRUE(solved.has_value()) << c.name << ": " << solved.error().message();
        ASSERT_TRUE(solved->contains("pkg:bundra/acme/demo")) << c.name;
        EXPECT_EQ(kind_text(solved->at("pkg:bundra/acme/demo")), with_libs(c.kind, installed, c.installed.size()))
            << c.name;
        const auto base = solved->find("pkg:bundra/acme/base");
        EXPECT_EQ(base == solved->end() ? "" : kind_text(base->second), c.base) << c.name;
        EXPECT_EQ(demo_files_asked(index), c.files) << c.name;
    }
}

// The index lists demo 1.0.0 and 2.0.0, whose listing alone (not its files, nor the copy of them)
// names a usage nothing meets, and the environment holds copies of 2.0.0, used directly or through
// mid. The solver compares 2.0.0 with every copy of it as it takes the version up, before it uses
// the listing's usages: a match is solved with the copy's, whatever the order of the copies, so
// 2.0.0 stays; with no copy matching the listing stands and 1.0.0 is taken. Only 2.0.0's files
// are asked for.
TEST(InstalledPairingTest, AVersionIsComparedAsTheSolverTakesItUp) {
    struct Case {
        std::string name;
        std::vector<Copy> installed;
        bool through_mid;
        std::string solved; // "{libN}" stands for the Nth copy
    };
    // clang-format off
    const std::vector<Case> cases{
        {"the copy used directly", {{"2.0.0", "two"}}, false, "demo CachedIndexProject 2.0.0 {lib0}"},
        {"the copy used through mid", {{"2.0.0", "two"}}, true,
         "demo CachedIndexProject 2.0.0 {lib0}, mid IndexProject 1.0.0"},
        {"two copies, the matching one first", {{"2.0.0", "two"}, {"2.0.0", "changed since"}}, false,
         "demo CachedIndexProject 2.0.0 {lib0}"},
        {"two copies, the matching one second", {{"2.0.0", "changed since"}, {"2.0.0", "two"}}, false,
         "demo CachedIndexProject 2.0.0 {lib1}"},
        {"two copies through mid, the matching one second", {{"2.0.0", "changed since"}, {"2.0.0", "two"}}, true,
         "demo CachedIndexProject 2.0.0 {lib1}, mid IndexProject 1.0.0"},
        {"only a republished copy", {{"2.0.0", "changed since"}}, false, "demo IndexProject 1.0.0"},
    };
    // clang-format on
    const std::string unmet = R"({"resource": "pkg:bundra/acme/top", "versionConstraint": "^2.0.0"})";
    const std::string uses_demo = R"({"resource": "pkg:bundra/acme/demo"})";
    const project::RuntimeHandle runtime = project::make_runtime();
    for (const Case& c : cases) {
        platform::fs::TempDir work = platform::fs::TempDir::create().value();
        ServedIndex index;
        index.publish(write_demo(work.path() + "/one", "1.0.0", "one", "SHA256"), "1.0.0");
        index.publish(write_demo(work.path() + "/two", "2.0.0", "two", "SHA256"), "2.0.0");
        index.serve("acme/demo/versions.json", fmt::format(R"({{"versions": [{}, {}]}})",
                                                           listed_entry("2.0.0", unmet), listed_entry("1.0.0")));
        index.serve("acme/top/versions.json", fmt::format(R"({{"versions": [{}]}})", listed_entry("1.0.0")));
        index.serve("acme/mid/versions.json",
                    fmt::format(R"({{"versions": [{}]}})", listed_entry("1.0.0", uses_demo)));
        InstalledEnv installed(work.path());
        install_copies(installed, work.path(), c.installed, "");

        auto solved = solve_over(index, installed, c.through_mid ? "pkg:bundra/acme/mid" : "pkg:bundra/acme/demo", runtime);
        ASSERT_TRUE(solved.has_value()) << c.name << ": " << solved.error().message();
        std::vector<std::string> kinds;
        for (const auto& [id, project] : *solved)
            kinds.push_back(id.substr(id.rfind('/') + 1) + " " + kind_text(project));
        std::ranges::sort(kinds);
        EXPECT_EQ(fmt::format("{}", fmt::join(kinds, ", ")), with_libs(c.solved, installed, c.installed.size()))
            << c.name;
        EXPECT_EQ(demo_files_asked(index),
                  (std::vector<std::string>{"/acme/demo/2.0.0/.meta.json", "/acme/demo/2.0.0/.project.json"}))
            << c.name;
    }
}

} // namespace
} // namespace bundra::solve
