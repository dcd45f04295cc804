#include "core/operations/build/build_kpar.hpp"
#include "tests/support/release_files.hpp"

#include "tests/unit/core_operations/operations_test_support.hpp"

#include "core/model/project_metadata_json.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace bundra::operations {
namespace {

using namespace operations_test;
using platform::log::Level;
using Names = std::vector<std::string>;

constexpr std::string_view build_target = "bundra_core::commands::build";
// 2024-03-01 12:00:00 UTC.
constexpr platform::time::Instant build_time{1709294400, 0};

constexpr std::string_view demo_info =
    R"({"name":"demo","publisher":"acme","version":"1.0.0","license":"MIT OR Apache-2.0 WITH LLVM-exception OR MIT",)"
    R"("usage":[{"resource":"pkg:bundra/acme/base","versionConstraint":"^1"}],"unknown":"dropped"})";
// Sources named by `checksum` first, then by `index`; one only in each.
constexpr std::string_view demo_meta =
    R"({"index":{"A":"src/a.sysml","K":"lib/k.kerml"},"created":"2024-01-01T00:00:00Z",)"
    R"("metamodel":"https://www.omg.org/spec/SysML/20250201",)"
    R"("checksum":{"src/b.sysml":{"value":"","algorithm":"NONE"},"src/a.sysml":{"value":"","algorithm":"NONE"}}})";
constexpr std::string_view a_text = "package A;\npackage Shared;\n";
constexpr std::string_view b_text = "package B;\npackage Shared;\n";
constexpr std::string_view k_text = "package K;\n";

class BuildKpar : public ::testing::Test {
protected:
    Workdir work;
    std::string dir = work / "project";
    std::string out_dir = work / "out";
    std::string output = work / "out/demo.kpar";
    project::LocalSrcProject project = project::LocalSrcProject::at(dir);

    void SetUp() override {
        write_file(dir, ".project.json", demo_info);
        write_file(dir, ".meta.json", demo_meta);
        write_file(dir, "src/a.sysml", a_text);
        write_file(dir, "src/b.sysml", b_text);
        write_file(dir, "lib/k.kerml", k_text);
        write_file(dir, "README.md", "# demo\n");
        write_file(dir, "LICENSES/MIT.txt", "MIT text\n");
        write_file(dir, "LICENSES/LLVM-exception.txt", "LLVM exception text\n");
        write_file(dir, "unlisted.sysml", "package U;\n");
        std::filesystem::create_directories(out_dir);
    }

    std::expected<project::LocalKparProject, KparBuildError>
    build(bool update_index = true, KparCompression compression = KparCompression::Deflated,
          const std::optional<std::string>& workspace_metamodel = std::nullopt, const std::string& to = {}) {
        return build_kpar(project, to.empty() ? output : to,
                          {.compression = compression, .allow_path_usage = false, .update_index = update_index},
                          workspace_metamodel, build_time);
    }
    model::InterchangeProjectMetadataRaw archived_meta(const std::string& archive) const {
        return model::decode_project_metadata(zip_member(archive, ".meta.json")).value();
    }
};

// Sources in first-appearance order under their metadata paths, the extras that exist, then the
// two records: `.project.json` re-serialised, `.meta.json` with fresh SHA-256 checksums of exactly
// the packed sources and an index rebuilt from them. The project's own files are left alone.
TEST_F(BuildKpar, PacksSourcesExtrasAndFreshMetadata) {
    CapturedLog log;
    const auto built = build();
    ASSERT_TRUE(built.has_value()) << platform::format_error_chain(built.error());
    EXPECT_EQ(built->archive_path, output);
    EXPECT_FALSE(built->nominal_path.has_value());

    EXPECT_EQ(zip_names(output), (Names{"src/b.sysml", "src/a.sysml", "lib/k.kerml", "README.md", "LICENSES/MIT.txt",
                                        "LICENSES/LLVM-exception.txt", ".project.json", ".meta.json"}));
    EXPECT_EQ(zip_member(output, "src/a.sysml"), a_text);
    EXPECT_EQ(zip_member(output, "LICENSES/LLVM-exception.txt"), "LLVM exception text\n");
    EXPECT_EQ(zip_member(output, ".project.json"),
              "{\n  \"name\": \"demo\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0.0\",\n  \"license\": \"MIT "
              "OR Apache-2.0 WITH LLVM-exception OR MIT\",\n  \"usage\": [\n    {\n      \"resource\": "
              "\"pkg:bundra/acme/base\",\n      \"versionConstraint\": \"^1\"\n    }\n  ]\n}\n");
    const auto meta = archived_meta(output);
    // `Shared` stays where `src/b.sysml` put it and points to the file packed last.
    EXPECT_EQ(
        index_of(meta),
        (IndexEntries{{"B", "src/b.sysml"}, {"Shared", "src/a.sysml"}, {"A", "src/a.sysml"}, {"K", "lib/k.kerml"}}));
    ASSERT_TRUE(meta.checksum.has_value());
    std::vector<std::tuple<std::string, std::string, std::string>> checksums;
    for (const auto& [path, checksum] : *meta.checksum)
        checksums.emplace_back(path, checksum.value, checksum.algorithm);
    EXPECT_EQ(checksums, (std::vector<std::tuple<std::string, std::string, std::string>>{
                             {"src/b.sysml", platform::crypto::sha256_hex(b_text), "SHA256"},
                             {"src/a.sysml", platform::crypto::sha256_hex(a_text), "SHA256"},
                             {"lib/k.kerml", platform::crypto::sha256_hex(k_text), "SHA256"}}));
    EXPECT_EQ(meta.created, "2024-01-01T00:00:00Z");
    EXPECT_EQ(meta.metamodel, "https://www.omg.org/spec/SysML/20250201");
    EXPECT_EQ(read_file(platform::fs::join(dir, ".meta.json")), demo_meta);
    EXPECT_EQ(read_file(platform::fs::join(dir, ".project.json")), demo_info);

    EXPECT_EQ(log.messages(Level::Info, build_target),
              (Names{"    Building kpar `" + output + "`", "   Including readme from `" + dir + "/README.md`",
                     "   Including license from `" + dir + "/LICENSES/MIT.txt`",
                     "   Including license from `" + dir + "/LICENSES/LLVM-exception.txt`"}));
    EXPECT_EQ(log.messages(Level::Warn, build_target),
              Names{"license file `LICENSES/Apache-2.0.txt` referenced by project license `MIT OR Apache-2.0 WITH "
                    "LLVM-exception OR MIT` was not found"});

    // The result reads the archive just written.
    const auto info = built->read_info();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(built->read_version().value(), "1.0.0");
}

// Every entry: the chosen method, mode rw-r--r-- from a Unix host, and the build's time; equal
// inputs at equal times give equal bytes.
TEST_F(BuildKpar, EntriesShareTheirOptionsAndBuildsAreReproducible) {
    for (const auto& [compression, method] :
         {std::pair{KparCompression::Stored, "stor"}, std::pair{KparCompression::Deflated, "defN"}}) {
        SCOPED_TRACE(method);
        const std::string first = work / fmt::format("out/{}-1.kpar", method);
        const std::string second = work / fmt::format("out/{}-2.kpar", method);
        ASSERT_TRUE(build(true, compression, std::nullopt, first).has_value());
        ASSERT_TRUE(build(true, compression, std::nullopt, second).has_value());
        EXPECT_EQ(read_file(first), read_file(second));
        const auto details = zip_details(first);
        ASSERT_EQ(details.size(), 8u);
        for (const auto& line : details) {
            EXPECT_TRUE(line.starts_with("-rw-r--r--")) << line;
            EXPECT_NE(line.find(" unx "), std::string::npos) << line;
            EXPECT_NE(line.find(fmt::format(" {} 20240301.120000 ", method)), std::string::npos) << line;
        }
    }
    run({"unzip", "-tq", work / "out/defN-1.kpar"});
}

// The counters go straight to standard error, each starting with a carriage return, and the
// line ends once, with no sources too.
TEST_F(BuildKpar, ProgressCountersOnStandardError) {
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(build(true).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\rupdating file metadata (1/3)\rupdating file metadata (2/3)\rupdating file metadata (3/3)\n");

    write_file(dir, ".meta.json", R"({"index":{"A":"src/a.sysml"},"created":"2024-01-01T00:00:00Z"})");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(build(false).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\rupdating file checksums (1/1)\n");

    write_file(dir, ".meta.json", R"({"index":{},"created":"2024-01-01T00:00:00Z"})");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(build(true).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n");
    EXPECT_EQ(zip_names(output),
              (Names{"README.md", "LICENSES/MIT.txt", "LICENSES/LLVM-exception.txt", ".project.json", ".meta.json"}));
    const auto meta = archived_meta(output);
    ASSERT_TRUE(meta.checksum.has_value());
    EXPECT_TRUE(meta.checksum->empty());
}

// Counters gathered off a terminal still come out in order with the records logged between them:
// a kept index's warning about a file follows that file's counter.
TEST_F(BuildKpar, CountersAndRecordsKeepTheirOrderOnStandardError) {
    struct StderrLogger final : platform::log::Logger {
        bool enabled(Level, std::string_view) const override { return true; }
        void log(const platform::log::Record& record) override {
            std::fputs(fmt::format("<{}>", record.message.substr(0, record.message.find(';'))).c_str(), stderr);
        }
    };
    platform::log::ScopedLoggerForTesting scope(std::make_shared<StderrLogger>(), platform::log::LevelFilter::Warn);
    write_file(dir, ".meta.json",
               R"({"index":{"K":"lib/k.kerml","B":"src/b.sysml","A":"src/a.sysml"},"created":"2024-01-01T00:00:00Z"})");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(build(false).has_value());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\rupdating file checksums (1/3)\rupdating file checksums (2/3)<index is missing symbol `Shared` found "
              "in file `src/b.sysml`>\rupdating file checksums (3/3)<index is missing symbol `Shared` found in file "
              "`src/a.sysml`>\n<license file `LICENSES/Apache-2.0.txt` referenced by project license `MIT OR Apache-2.0 "
              "WITH LLVM-exception OR MIT` was not found>");
}

// A kept index is written as it is, after checking it against the sources: a symbol it gives a
// file that the file does not declare fails; one the file declares but the index lacks warns.
TEST_F(BuildKpar, AKeptIndexIsCheckedAgainstTheSources) {
    write_file(dir, ".project.json", R"({"name":"demo","version":"1.0.0"})");
    write_file(dir, ".meta.json",
               R"({"index":{"K":"lib/k.kerml","A":"src/a.sysml"},"created":"2024-01-01T00:00:00Z"})");
    CapturedLog log;
    ASSERT_TRUE(build(false).has_value());
    EXPECT_EQ(index_of(archived_meta(output)), (IndexEntries{{"K", "lib/k.kerml"}, {"A", "src/a.sysml"}}));
    EXPECT_EQ(log.messages(Level::Warn, build_target),
              Names{"index is missing symbol `Shared` found in file `src/a.sysml`;\nif this is not intentional, "
                    "include the file again to update its\nexported symbols, or omit `--keep-index` to do so for all "
                    "files"});

    write_file(dir, ".meta.json",
               R"({"index":{"A":"src/a.sysml","Gone":"src/a.sysml"},"created":"2024-01-01T00:00:00Z"})");
    const auto built = build(false);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message(), "file `src/a.sysml` is missing symbol `Gone` found in index");
    // A file without symbols passes when the index names none for it.
    write_file(dir, "src/empty.sysml", "// nothing here\n");
    write_file(
        dir, ".meta.json",
        R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":{"src/empty.sysml":{"value":"","algorithm":"NONE"}}})");
    ASSERT_TRUE(build(false).has_value());
}

// What only warns: a version that is no Semantic Version, a licence that is no strict SPDX
// expression (then no licence text is looked for), and the first path usage when allowed.
TEST_F(BuildKpar, WarningsDoNotStopTheBuild) {
    write_file(dir, ".project.json",
               R"({"name":"demo","version":"1.0","license":"MIT or Apache-2.0","usage":[)"
               R"({"resource":"https://example.com/x"},{"resource":"File:///srv/lib.kpar"},)"
               R"({"dir":"../other","publisher":"acme","name":"other"}]})");
    CapturedLog log;
    const auto built = build_kpar(
        project, output, {.compression = KparCompression::Deflated, .allow_path_usage = true, .update_index = true},
        std::nullopt, build_time);
    ASSERT_TRUE(built.has_value()) << platform::format_error_chain(built.error());
    const auto warnings = log.messages(Level::Warn, build_target);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_TRUE(warnings[0].starts_with("project's version `1.0` is not a valid SemVer version: ")) << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with("project's license `MIT or Apache-2.0` is not a valid SPDX license "
                                        "expression:\n"))
        << warnings[1];
    EXPECT_EQ(warnings[2], "project includes a path usage of `File:///srv/lib.kpar`,\nwhich is unlikely to be "
                           "available on other computers at the same path");
    EXPECT_EQ(zip_names(output),
              (Names{"src/b.sysml", "src/a.sysml", "lib/k.kerml", "README.md", ".project.json", ".meta.json"}));
}

// Every failure is one error; the output path is left as it was and nothing is left beside it.
TEST_F(BuildKpar, FailuresLeaveNoArchive) {
    struct Case {
        std::string label;
        std::function<void()> setup;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no project files",
         [&] {
             std::filesystem::remove(platform::fs::join(dir, ".project.json"));
             std::filesystem::remove(platform::fs::join(dir, ".meta.json"));
         },
         "missing project info file `.project.json` and metadata file `.meta.json`"},
        {"no information", [&] { std::filesystem::remove(platform::fs::join(dir, ".project.json")); },
         "missing project info file `.project.json`"},
        {"no metadata", [&] { std::filesystem::remove(platform::fs::join(dir, ".meta.json")); },
         "missing project metadata file `.meta.json`"},
        {"unreadable information", [&] { write_file(dir, ".project.json", "{"); },
         "project deserialization error: failed to deserialize `.project.json`: "},
        {"invalid metadata",
         [&] {
             write_file(
                 dir, ".meta.json",
                 R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":{"a.sysml":{"value":"","algorithm":"SHA-1"}}})");
         },
         "project's `.meta.json` is invalid  caused by: invalid file checksum algorithm `SHA-1`"},
        {"climbing source path",
         [&] { write_file(dir, ".meta.json", R"({"index":{"X":"../x.sysml"},"created":"2024-01-01T00:00:00Z"})"); },
         "project's `.meta.json` is invalid  caused by: exported symbol index (`index` field in `.meta.json`) "
         "references an invalid path\n  caused by: path `../x.sysml` contains a forbidden relative component `..`"},
        {"unknown usage kind",
         [&] {
             write_file(dir, ".project.json", R"({"name":"demo","version":"1.0.0","usage":[{"git":"x","rev":"y"}]})");
         },
         "project's `.project.json` is invalid  caused by: `.project.json` declares a usage this bundra cannot "
         "interpret, with keys `git`, `rev`;"},
        {"path usage",
         [&] {
             write_file(
                 dir, ".project.json",
                 R"({"name":"demo","version":"1.0.0","usage":[{"resource":"pkg:bundra/a/b"},)"
                 R"({"kparPath":"../b.kpar","publisher":"acme","name":"bee"},{"dir":"../c","publisher":"acme","name":"cee"}]})");
         },
         "project includes a path usage `../b.kpar`,\nwhich is unlikely to be available on other computers at the "
         "same path"},
        {"unknown format",
         [&] {
             write_file(dir, "notes.txt", "text\n");
             write_file(dir, ".meta.json", R"({"index":{"N":"notes.txt"},"created":"2024-01-01T00:00:00Z"})");
         },
         "unknown file format of `notes.txt`, only SysML v2 (.sysml) and KerML (.kerml) files are supported"},
        {"unreadable symbols", [&] { write_file(dir, "src/a.sysml", "package A {\n"); },
         "failed to extract symbol names from `src/a.sysml`: missing body delimiter:\nbrace `{}` nesting depth is 1! "
         "(should be 0) at the end of file"},
        {"missing source", [&] { std::filesystem::remove(platform::fs::join(dir, "lib/k.kerml")); },
         "failed to open file\n  `" + dir + "/lib/k.kerml`:\n  No such file or directory (os error 2)"},
        {"source not UTF-8", [&] { write_file(dir, "src/b.sysml", "package \xFF;\n"); },
         "failed to read file\n  `src/b.sysml`:\n  stream did not contain valid UTF-8"},
        {"unreadable readme",
         [&] {
             std::filesystem::remove(platform::fs::join(dir, "README.md"));
             std::filesystem::create_directory(platform::fs::join(dir, "README.md"));
         },
         "failed to read file\n  `" + dir + "/README.md`:\n  Is a directory (os error 21)"},
        {"no output directory", [&] { std::filesystem::remove_all(out_dir); },
         "failed to create file\n  `" + output + "`:\n  No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(dir);
        SetUp();
        c.setup();
        const auto built = build();
        ASSERT_FALSE(built.has_value());
        const std::string text = platform::format_error_chain(built.error());
        EXPECT_TRUE(text.starts_with(c.message)) << text;
        EXPECT_FALSE(std::filesystem::exists(output));
        if (std::filesystem::exists(out_dir)) {
            EXPECT_EQ(entry_count(out_dir), 0u);
        }
    }
}

// An archive already at the output path survives a failed build untouched and is replaced by a
// successful one.
TEST_F(BuildKpar, AnEarlierArchiveSurvivesAFailedBuild) {
    write_file(out_dir, "demo.kpar", "an earlier archive");
    std::filesystem::remove(platform::fs::join(dir, "lib/k.kerml"));
    ASSERT_FALSE(build().has_value());
    EXPECT_EQ(read_file(output), "an earlier archive");
    EXPECT_EQ(entry_count(out_dir), 1u);

    write_file(dir, "lib/k.kerml", k_text);
    ASSERT_TRUE(build().has_value());
    EXPECT_EQ(zip_names(output).back(), ".meta.json");
    EXPECT_EQ(entry_count(out_dir), 1u);
}

// A workspace's metamodel fills a project's missing one in the archive only; an equal one passes,
// a different one fails before anything is written.
TEST_F(BuildKpar, WorkspaceMetamodel) {
    const std::string sysml = "https://www.omg.org/spec/SysML/20250201";
    const std::string kerml = "https://www.omg.org/spec/KerML/20250201";
    ASSERT_TRUE(build(true, KparCompression::Deflated, sysml).has_value());

    const std::string without = R"({"index":{"A":"src/a.sysml"},"created":"2024-01-01T00:00:00Z"})";
    write_file(dir, ".meta.json", without);
    ASSERT_TRUE(build(true, KparCompression::Deflated, kerml).has_value());
    EXPECT_EQ(archived_meta(output).metamodel, kerml);
    EXPECT_EQ(read_file(platform::fs::join(dir, ".meta.json")), without);

    write_file(dir, ".meta.json", demo_meta);
    std::filesystem::remove(output);
    const auto built = build(true, KparCompression::Deflated, kerml);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message(),
              "workspace sets metamodel `" + kerml + "`, but project `" + output + "` sets a different metamodel `" +
                  sysml +
                  "` in `.meta.json`;\nremove the metamodel from the project's `.meta.json` or from "
                  "`.workspace.json`");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The published KerML data-type library builds with its index kept and with it rebuilt, both
// to the same index; every archived source equals its file.
TEST_F(BuildKpar, BuildsAPublishedLibrary) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string library = work / "library";
    copy_tree(stdlib_dir("Kernel Libraries/Kernel Data Type Library"), library);
    const auto published = model::decode_project_metadata(read_file(platform::fs::join(library, ".meta.json"))).value();
    const auto lib = project::LocalSrcProject::at(library);
    for (const bool update_index : {false, true}) {
        SCOPED_TRACE(update_index);
        CapturedLog log;
        const auto built = build_kpar(
            lib, output,
            {.compression = KparCompression::Deflated, .allow_path_usage = false, .update_index = update_index},
            std::nullopt);
        ASSERT_TRUE(built.has_value()) << platform::format_error_chain(built.error());
        EXPECT_TRUE(log.messages(Level::Warn, build_target).empty());
        const auto meta = archived_meta(output);
        EXPECT_EQ(meta.index, published.index);
        for (const auto& [symbol, path] : published.index)
            EXPECT_EQ(zip_member(output, path), read_file(platform::fs::join(library, path))) << path;
    }
}

// The published Systems library's index names a file that is not there (`AnalysisCase.sysml`
// for `AnalysisCases.sysml`): its build fails on that source and writes nothing.
TEST_F(BuildKpar, APublishedIndexNamingAMissingFileFails) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const auto lib = project::LocalSrcProject::at(stdlib_dir("Systems Library"));
    const auto built = build_kpar(
        lib, output, {.compression = KparCompression::Deflated, .allow_path_usage = false, .update_index = false},
        std::nullopt);
    ASSERT_FALSE(built.has_value());
    EXPECT_TRUE(std::holds_alternative<KparBuildError::ProjectRead>(built.error().variant()));
    EXPECT_NE(built.error().message().find("AnalysisCase.sysml`"), std::string::npos) << built.error().message();
    EXPECT_EQ(entry_count(out_dir), 0u);
}

} // namespace
} // namespace bundra::operations
