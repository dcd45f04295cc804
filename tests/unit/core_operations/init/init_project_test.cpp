/*
 * Checks how a new project is set up in a directory: the version and licence texts are checked
 * first, then `.project.json` is written and after it `.meta.json`. Most tests go through init_in,
 * which calls init_project with a fixed name and can waive either check; the last one covers
 * init_local_src_project, which takes a path and returns the project. Each case works in its own
 * temporary directory, since files left by an earlier one would make the next be refused.
 */
#include "core/operations/init/init_project.hpp"

#include "tests/unit/core_operations/operations_test_support.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace bundra::operations {
namespace {

using namespace operations_test;
using platform::log::Level;

constexpr std::string_view init_target = "bundra_core::commands::init";

// The parts of a call that vary between cases. no_semver and no_spdx each waive one check only:
// with no_semver set, version `1.0` passes while the licence `MIT or` is still refused.
struct InitArgs {
    std::string version;
    bool no_semver;
    std::optional<std::string> license;
    bool no_spdx;
    std::optional<std::string> publisher;
};

// Passes both checks and gives no licence, for the tests that are about logging or existing files.
const InitArgs plain{"1.0.0", false, std::nullopt, false, "acme"};

std::expected<void, operations::InitError> init_in(const std::string& dir, const InitArgs& args) {
    return init_project("demo", args.publisher, args.version, args.license,
                        {.no_semver = args.no_semver, .no_spdx = args.no_spdx}, project::LocalSrcProject::at(dir));
}

// `.project.json` carries the texts as given, unnormalised, and only the keys that were given;
// `.meta.json` an empty index and a whole-second UTC creation time.
TEST(InitProject, WritesTheTwoFilesExactly) {
    struct Case {
        std::string label;
        InitArgs args;
        // The entire expected `.project.json`, compared byte for byte, so key order, indentation
        // and the final newline count too.
        std::string info;
    };
    const std::vector<Case> cases = {
        {"all fields",
         {"1.0.0", false, "MIT", false, "acme"},
         "{\n  \"name\": \"demo\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0.0\",\n  \"license\": "
         "\"MIT\"\n}\n"},
        {"no publisher or licence",
         {"1.0.0", false, std::nullopt, false, std::nullopt},
         "{\n  \"name\": \"demo\",\n  \"version\": \"1.0.0\"\n}\n"},
        {"checks waived",
         {"1.0", true, "my own terms", true, "acme"},
         "{\n  \"name\": \"demo\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0\",\n  \"license\": \"my own "
         "terms\"\n}\n"},
        {"expression kept as written",
         {"1.0.0-rc.1+b5", false, "MIT OR Apache-2.0", false, "acme"},
         "{\n  \"name\": \"demo\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0.0-rc.1+b5\",\n  \"license\": "
         "\"MIT OR Apache-2.0\"\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Workdir work;
        const auto created = init_in(work.path(), c.args);
        ASSERT_TRUE(created.has_value()) << created.error().message();
        EXPECT_EQ(read_file(work / ".project.json"), c.info);
        // regex_match has to cover the whole text, so extra keys, fractions of a second or an
        // offset in place of `Z` would fail: `2025-01-01T00:00:00Z` fits, `2025-01-01T00:00:00.5Z`
        // does not.
        EXPECT_TRUE(std::regex_match(
            read_file(work / ".meta.json"),
            std::regex(R"(\{\n  "index": \{\},\n  "created": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"\n\}\n)")))
            << read_file(work / ".meta.json");
    }
}

// Both checks come before anything is logged or written, the version first.
TEST(InitProject, RefusedVersionsAndLicencesWriteNothing) {
    struct Case {
        std::string label;
        InitArgs args;
        std::string prefix;
    };
    // The case "version before licence" is wrong in both texts, so its prefix tells which check
    // ran first. The one with semver waived has the same kind of bad version and must get as far
    // as the licence.
    const std::vector<Case> cases = {
        {"two components",
         {"1.0", false, std::nullopt, false, "acme"},
         "failed to parse `1.0` as a Semantic Version: "},
        {"leading v",
         {"v1.0.0", false, std::nullopt, false, "acme"},
         "failed to parse `v1.0.0` as a Semantic Version: "},
        {"version before licence", {"1", false, "nonsense (", false, "acme"}, "failed to parse `1` as a Semantic"},
        {"unclosed parenthesis",
         {"1.0.0", false, "MIT AND (Apache-2.0", false, "acme"},
         "failed to parse `MIT AND (Apache-2.0` as an SPDX license expression:\n"},
        {"lower-case operator",
         {"1.0.0", false, "MIT or Apache-2.0", false, "acme"},
         "failed to parse `MIT or Apache-2.0` as an SPDX license expression:\n"},
        {"unknown licence",
         {"1.0.0", false, "Not-A-Licence", false, "acme"},
         "failed to parse `Not-A-Licence` as an SPDX license expression:\n"},
        {"semver waived, licence still checked",
         {"1.0", true, "MIT or", false, "acme"},
         "failed to parse `MIT or` as an SPDX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Workdir work;
        // Created inside the loop and before the call, so the log holds the records of this case
        // alone.
        CapturedLog log;
        const auto created = init_in(work.path(), c.args);
        ASSERT_FALSE(created.has_value());
        const std::string text = platform::format_error_chain(created.error());
        EXPECT_TRUE(text.starts_with(c.prefix)) << text;
        EXPECT_GT(text.size(), c.prefix.size()) << "the parser's own text follows";
        EXPECT_EQ(entry_count(work.path()), 0u);
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST(InitProject, LogsOneCreatingLineOnceTheChecksPass) {
    Workdir work;
    CapturedLog log;
    ASSERT_TRUE(init_in(work.path(), plain).has_value());
    EXPECT_EQ(log.messages(Level::Info, init_target),
              std::vector<std::string>{"    Creating interchange project `demo`"});
}

// Neither file is ever overwritten; an existing `.meta.json` is found only after the new
// `.project.json` was written, which stays.
TEST(InitProject, ExistingFilesAreNeverOverwritten) {
    {
        Workdir work;
        write_file(work.path(), ".project.json", "old info");
        write_file(work.path(), ".meta.json", "old meta");
        const auto created = init_in(work.path(), plain);
        ASSERT_FALSE(created.has_value());
        // Both files are in the way, yet only the first is reported, because the attempt ends
        // there.
        EXPECT_EQ(platform::format_error_chain(created.error()), "`.project.json` already exists");
        EXPECT_TRUE(std::holds_alternative<operations::InitError::Project>(created.error().variant()));
        EXPECT_EQ(read_file(work / ".project.json"), "old info");
        EXPECT_EQ(read_file(work / ".meta.json"), "old meta");
    }
    {
        Workdir work;
        write_file(work.path(), ".meta.json", "old meta");
        const auto created = init_in(work.path(), plain);
        ASSERT_FALSE(created.has_value());
        // The file name stands in apostrophes here and in backticks in the message above; both
        // texts are compared exactly.
        EXPECT_EQ(platform::format_error_chain(created.error()), "'.meta.json' already exists");
        EXPECT_TRUE(read_file(work / ".project.json").starts_with("{\n  \"name\": \"demo\""));
        EXPECT_EQ(read_file(work / ".meta.json"), "old meta");
    }
}

// The Python route checks both texts, does not create the directory, and hands back the project.
TEST(InitProject, LocalSourceProjectRoute) {
    Workdir work;
    const auto project = init_local_src_project("demo", "acme", "0.1.0", "Apache-2.0", work.path());
    ASSERT_TRUE(project.has_value()) << project.error().message();
    EXPECT_EQ(project->project_path, work.path());
    const auto info = project->read_info();
    // Two layers are tested, the read itself and then whether it gave any info; the order matters,
    // as the inner one may be looked at only after a successful read.
    ASSERT_TRUE(info.has_value() && info->has_value());
    EXPECT_EQ((*info)->license, "Apache-2.0");

    // This route takes no waiver, so `1.0` is refused. `other` does not exist either, and getting
    // the version error shows that the check comes before any file is touched.
    const auto bad = init_local_src_project("demo", "acme", "1.0", std::nullopt, work / "other");
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(std::holds_alternative<model::SemVerParse>(bad.error().variant()));

    const std::string missing = work / "missing";
    const auto absent = init_local_src_project("demo", "acme", "1.0.0", std::nullopt, missing);
    ASSERT_FALSE(absent.has_value());
    // Only the start is compared, which leaves open how the system's error text goes on after `No
    // such file`.
    EXPECT_TRUE(platform::format_error_chain(absent.error())
                    .starts_with("failed to create file\n  `" + missing + "/.project.json`:\n  No such file"))
        << platform::format_error_chain(absent.error());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
} // namespace bundra::operations
