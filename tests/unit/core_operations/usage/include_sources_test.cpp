#include "core/operations/usage/include_sources.hpp"
#include "tests/support/release_files.hpp"

#include "tests/unit/core_operations/operations_test_support.hpp"

#include "core/model/project_metadata_json.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace operations_test;
using platform::log::Level;
using symbols::SourceFormat;
using Paths = std::vector<std::string>;
using ChecksumEntries = std::vector<std::tuple<std::string, std::string, std::string>>;

constexpr std::string_view include_target = "bundra_core::commands::include";
constexpr std::string_view two_packages = "package A;\npackage B;\n";

model::InterchangeProjectMetadataRaw meta_of(const std::string& dir) {
    return model::decode_project_metadata(read_file(platform::fs::join(dir, ".meta.json"))).value();
}

ChecksumEntries checksums_of(const model::InterchangeProjectMetadataRaw& meta) {
    ChecksumEntries entries;
    if (meta.checksum) {
        for (const auto& [path, checksum] : *meta.checksum)
            entries.emplace_back(path, checksum.value, checksum.algorithm);
    }
    return entries;
}

class IncludeSources : public ::testing::Test {
protected:
    Workdir work;
    project::LocalSrcProject project = project::LocalSrcProject::at(work.path());

    std::expected<void, IncludeError> include(const Paths& paths, bool checksum, bool symbols,
                                              std::optional<SourceFormat> format = std::nullopt) {
        return include_sources(project, paths, checksum, symbols, format);
    }
    void write_meta(std::string_view json) { write_file(work.path(), ".meta.json", json); }
    std::string failure_of(const Paths& paths, bool checksum, bool symbols,
                           std::optional<SourceFormat> format = std::nullopt) {
        const auto included = include(paths, checksum, symbols, format);
        EXPECT_FALSE(included.has_value());
        return included ? std::string() : platform::format_error_chain(included.error());
    }
};

// Without `.meta.json` a fresh record is made; the entry is "NONE" without a digest and is
// replaced in place by the SHA-256 when the file is included again with one.
TEST_F(IncludeSources, ChecksumEntriesAreAddedThenReplacedInPlace) {
    write_file(work.path(), "a.sysml", two_packages);
    write_file(work.path(), "b.sysml", "package C;\n");
    ASSERT_TRUE(include({"a.sysml", "b.sysml"}, false, false).has_value());
    auto meta = meta_of(work.path());
    EXPECT_TRUE(meta.index.empty());
    EXPECT_EQ(checksums_of(meta), (ChecksumEntries{{"a.sysml", "", "NONE"}, {"b.sysml", "", "NONE"}}));
    EXPECT_FALSE(meta.created.empty());

    ASSERT_TRUE(include({"a.sysml"}, true, true).has_value());
    meta = meta_of(work.path());
    EXPECT_EQ(checksums_of(meta), (ChecksumEntries{{"a.sysml", platform::crypto::sha256_hex(two_packages), "SHA256"},
                                                   {"b.sysml", "", "NONE"}}));
    EXPECT_EQ(index_of(meta), (IndexEntries{{"A", "a.sysml"}, {"B", "a.sysml"}}));
}

// Re-including a file drops its old symbols (one debug record each; a path written with other
// separators names the same file) and appends the new ones; a name another file declared keeps
// its place and now points to the file included last.
TEST_F(IncludeSources, ReindexingReplacesAFilesSymbols) {
    write_meta(R"({"index":{"Old":"a//b.sysml","Shared":"other.sysml","Gone":"a/b.sysml/","Kept":"c.sysml"},)"
               R"("created":"2024-01-01T00:00:00Z"})");
    write_file(work.path(), "a/b.sysml", "package Shared;\npackage New;\n");
    CapturedLog log;
    ASSERT_TRUE(include({"a/b.sysml"}, false, true).has_value());
    const auto meta = meta_of(work.path());
    EXPECT_EQ(index_of(meta), (IndexEntries{{"Shared", "a/b.sysml"}, {"Kept", "c.sysml"}, {"New", "a/b.sysml"}}));
    EXPECT_EQ(meta.created, "2024-01-01T00:00:00Z");
    EXPECT_EQ(log.messages(Level::Debug, include_target),
              (std::vector<std::string>{"meta.index: removing obsolete symbol `Old` (file `a//b.sysml`)",
                                        "meta.index: removing obsolete symbol `Gone` (file `a/b.sysml/`)"}));
    EXPECT_EQ(log.messages(Level::Info, include_target), std::vector<std::string>{"   Including file `a/b.sysml`"});
}

// The language comes from the extension in any letter case, or from the forced format.
TEST_F(IncludeSources, LanguageByExtensionOrForcedFormat) {
    write_file(work.path(), "Model.SYSML", "package M;\n");
    write_file(work.path(), "lib.KerMl", "package K;\n");
    write_file(work.path(), "notes.txt", "package N;\n");
    ASSERT_TRUE(include({"Model.SYSML", "lib.KerMl"}, false, true).has_value());
    ASSERT_TRUE(include({"notes.txt"}, false, true, SourceFormat::KerML).has_value());
    EXPECT_EQ(index_of(meta_of(work.path())),
              (IndexEntries{{"M", "Model.SYSML"}, {"K", "lib.KerMl"}, {"N", "notes.txt"}}));
}

// Paths are resolved under the project directory without leaving it, read even when nothing is
// computed from them, and stored under the key as given.
TEST_F(IncludeSources, PathsStayInsideTheProjectAndKeepTheirText) {
    write_file(work.path(), "b.sysml", "package B;\n");
    ASSERT_TRUE(include({"a/../b.sysml"}, true, true).has_value());
    const auto meta = meta_of(work.path());
    EXPECT_EQ(index_of(meta), (IndexEntries{{"B", "a/../b.sysml"}}));
    EXPECT_EQ(std::get<0>(checksums_of(meta).at(0)), "a/../b.sysml");
}

// The first failing path aborts the call: `.meta.json` keeps its content, whatever the earlier
// paths changed in memory.
TEST_F(IncludeSources, FailuresLeaveTheMetadataUntouched) {
    const std::string meta = R"({"index":{},"created":"2024-01-01T00:00:00Z"})";
    write_meta(meta);
    write_file(work.path(), "good.sysml", "package G;\n");
    write_file(work.path(), "notes.txt", "text\n");
    write_file(work.path(), "broken.sysml", "package P {\n");
    write_file(work.path(), "latin1.sysml", "package \xE9;\n");
    write_file(work.path(), "two\nlines.sysml", "package L;\n");
    const std::string open_failure =
        fmt::format("failed to open file\n  `{}`:\n  No such file or directory (os error 2)", work / "missing.sysml");
    struct Case {
        Paths paths;
        bool symbols;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"good.sysml", "notes.txt"},
         true,
         "unknown file format of `notes.txt`, only SysML v2 (.sysml) and KerML (.kerml) files are supported"},
        {{"good.sysml", "broken.sysml"},
         true,
         "failed to extract symbol names from `broken.sysml`: missing body delimiter:\nbrace `{}` nesting depth is 1! "
         "(should be 0) at the end of file"},
        {{"latin1.sysml"}, false, "failed to read file\n  `latin1.sysml`:\n  stream did not contain valid UTF-8"},
        {{"good.sysml", "../outside.sysml"},
         false,
         "path `../outside.sysml` is unsafe: path attempts to escape original path"},
        {{"/etc/hostname"}, false, "path `/etc/hostname` is absolute"},
        // `.meta.json` refuses such a key when read back, so it is never written.
        {{"good.sysml", "two\nlines.sysml"}, false, "path `two\nlines.sysml` is unsafe: path contains invalid filename"},
        {{"missing.sysml"}, false, open_failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.back());
        EXPECT_EQ(failure_of(c.paths, true, c.symbols), c.message);
        EXPECT_EQ(read_file(work / ".meta.json"), meta);
    }
    // Without indexing, any readable file is accepted.
    ASSERT_TRUE(include({"notes.txt"}, false, false).has_value());
}

// An unreadable `.meta.json` is the project's error; nothing is written.
TEST_F(IncludeSources, ProjectReadErrorsAreTheProjectsOwn) {
    write_meta("{");
    write_file(work.path(), "a.sysml", "package A;\n");
    EXPECT_TRUE(failure_of({"a.sysml"}, true, true)
                    .starts_with("project deserialization error: failed to deserialize `.meta.json`: "));
    EXPECT_EQ(read_file(work / ".meta.json"), "{");
}

// An empty list writes the record back (or a fresh one); `.project.json` is never written.
TEST_F(IncludeSources, AnEmptyListStillWritesTheMetadata) {
    ASSERT_TRUE(include({}, false, false).has_value());
    const auto meta = meta_of(work.path());
    EXPECT_TRUE(meta.index.empty());
    EXPECT_FALSE(meta.checksum.has_value());
    EXPECT_FALSE(std::filesystem::exists(work / ".project.json"));
}

// Including every source of a published library into a bare copy rebuilds its index.
TEST_F(IncludeSources, RebuildsAStandardLibraryIndex) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string library = stdlib_dir("Kernel Libraries/Kernel Data Type Library");
    copy_tree(library, work.path());
    std::filesystem::remove(work / ".meta.json");
    const auto published = model::decode_project_metadata(read_file(platform::fs::join(library, ".meta.json"))).value();
    Paths paths;
    for (const auto& [symbol, path] : published.index)
        paths.push_back(path);
    ASSERT_TRUE(include(paths, true, true).has_value());
    const auto meta = meta_of(work.path());
    EXPECT_EQ(meta.index, published.index);
    ASSERT_EQ(checksums_of(meta).size(), paths.size());
    for (const auto& [path, value, algorithm] : checksums_of(meta))
        EXPECT_EQ(value, platform::crypto::sha256_hex(read_file(work / path))) << path;
}

} // namespace
} // namespace bundra::operations
