/*
 * Checks copy_project_into_dir, which writes a project's two records, its named sources, and its
 * readme and licence texts into an existing directory. The tests feed it projects from
 * directories, from an archive and from memory, then look at the returned error, the files in the
 * target and the log. RecordingProject stands in where a test must see the order of reads or make
 * one fail: it hands out FailingReader streams and ChainedError failures. The order of the copy
 * matters throughout, since what was written before a failure stays in the target.
 */
#include "core/env/copy_project_into_dir.hpp"

#include "copy_test_support.hpp"

#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/canonical_checksum.hpp"
#include "core/project/local_project.hpp"
#include "core/project/memory_project.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace bundra::env {
namespace {

using namespace env_test;
using platform::log::Level;

// Log target by which the tests pick out the copy's own records; it has to equal the target the
// copy logs under.
constexpr std::string_view copy_target = "bundra_core::env::utils";

// An error with a chain of causes, one per further text.
class ChainedError final : public platform::Error {
public:
    // Keeps the first text and passes the rest to a new error, so {"a", "b", "c"} becomes a,
    // caused by b, caused by c. The list must hold at least one text, because front() on an empty
    // vector is undefined.
    explicit ChainedError(std::vector<std::string> texts) : text_(texts.front()) {
        if (texts.size() > 1) cause_ = std::make_shared<ChainedError>(std::vector(texts.begin() + 1, texts.end()));
    }
    std::string message() const override { return text_; }
    // Null at the end of the chain. The pointer is owned by this error and is valid only while the
    // error or a copy of it lives.
    const platform::Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    std::shared_ptr<ChainedError> cause_;
};

// Reads a stored text; with `fail_after`, the read after that many bytes fails.
class FailingReader {
public:
    // Keeps a view and no copy, so the stored text must outlive the reader.
    FailingReader(std::string_view text, std::optional<std::size_t> fail_after)
        : rest_(text), fail_after_(fail_after) {}
    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        // Tested before copying, so the bytes ahead of the limit are delivered first and the error
        // comes with the next call. A text shorter than the limit never reaches it and ends
        // normally.
        if (fail_after_ && delivered_ >= *fail_after_) return std::unexpected(platform::IoError::from_errno(EIO));
        std::size_t count = std::min(buffer.size(), rest_.size());
        // Cuts the read at the limit: with a limit of 4 and a large buffer, `package A;` gives
        // `pack`, then the error. The subtraction cannot wrap, since the check above leaves
        // delivered_ below the limit.
        if (fail_after_) count = std::min(count, *fail_after_ - delivered_);
        std::copy_n(rest_.data(), count, buffer.data());
        rest_.remove_prefix(count);
        delivered_ += count;
        // Once the text is used up the count is 0, which marks the end of the stream.
        return count;
    }

private:
    std::string_view rest_;
    std::optional<std::size_t> fail_after_;
    std::size_t delivered_ = 0;
};

// A project in memory that records the path of every source read, fails a missing source with
// a chain of causes, and can break a source part-way through.
struct RecordingProject {
    using Error = ChainedError;

    model::ProjectContents stored;
    // Paths whose reader fails after 4 bytes. The transparent comparison lets read_source look up
    // a string_view directly.
    std::set<std::string, std::less<>> broken{};
    // Held through a pointer so that the const read_source can append to it, and so that copies of
    // the project add to the same list.
    std::shared_ptr<std::vector<std::string>> reads = std::make_shared<std::vector<std::string>>();

    std::expected<model::ProjectFiles, ChainedError> read_project() const {
        return model::ProjectFiles(stored.info, stored.meta);
    }
    auto read_info() const { return project::default_read_info(*this); }
    auto read_meta() const { return project::default_read_meta(*this); }
    auto read_version() const { return project::default_read_version(*this); }
    auto read_usages() const { return project::default_read_usages(*this); }
    std::expected<FailingReader, ChainedError> read_source(std::string_view path) const {
        // Recorded before the lookup, so an attempt to read a missing file shows in the list too.
        reads->emplace_back(path);
        const auto found = stored.files.find(std::string(path));
        if (found == stored.files.end())
            return std::unexpected(
                ChainedError({fmt::format("no file `{}`", path), "looked in memory", "nothing there"}));
        // The reader views the text inside `stored`, so the project must stay alive and unchanged
        // while it is read.
        return FailingReader(found->second, broken.contains(path) ? std::optional<std::size_t>(4) : std::nullopt);
    }
    std::expected<std::vector<project::Source>, ChainedError> lock_sources(const project::LockContext&) const {
        return std::vector<project::Source>{};
    }
    std::expected<std::optional<project::StoredChecksum>, ChainedError> stored_checksum_hex() const {
        return std::nullopt;
    }
    auto checksum_canonical_hex() const { return project::canonical_checksum_async(*this); }
};
// Reports a mismatch with the reader concept here, at the type itself.
static_assert(project::ProjectReader<RecordingProject>);

// Builds a project from a fixed info record and the given metadata. Malformed metadata makes
// value() throw, which fails the test at once.
model::ProjectContents memory_project(std::optional<std::string_view> license, std::string_view meta_json,
                                      std::map<std::string, std::string> files) {
    model::ProjectContents project;
    project.info = model::decode_project_info(R"({"name":"m","version":"1.0.0"})").value();
    // Set on the decoded record and not through JSON, so an expression that does not parse, such
    // as `MIT OR`, reaches the copy unchanged.
    if (license) project.info->license = std::string(*license);
    project.meta = model::decode_project_metadata(meta_json).value();
    project.files = std::move(files);
    return project;
}

// Both arguments are pasted in as raw JSON. The first format string opens an object without
// closing it, so that a checksum member can be added before the final brace; with no second
// argument the key is left out altogether.
std::string meta_with(std::string_view index_json, std::string_view checksum_json = {}) {
    std::string meta = fmt::format(R"({{"index":{},"created":"2024-01-01T00:00:00Z")", index_json);
    if (!checksum_json.empty()) meta += fmt::format(R"(,"checksum":{})", checksum_json);
    return meta + "}";
}

// The copy failed with the variant and the message given.
template <class Variant>
void expect_failure(const std::expected<void, CopyProjectError>& result, const std::string& message) {
    // A failed assertion returns from this helper only, and the calling test goes on. It has to
    // come first, since error() may not be called on a result that holds a value.
    ASSERT_FALSE(result.has_value()) << message;
    EXPECT_TRUE(std::holds_alternative<Variant>(result.error().variant())) << result.error().message();
    EXPECT_EQ(result.error().message(), message);
}

class CopyProjectTest : public ::testing::Test {
protected:
    // Declared ahead of `box` and `target`, which are built from it in this order.
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    // The target lies alone in `box`, so that anything written beside it shows.
    std::string box = platform::fs::join(work.path(), "box");
    std::string target = platform::fs::join(box, "target");

    void SetUp() override { std::filesystem::create_directories(target); }

    // Names come in the order the file system lists them, which is unspecified; comparing with a
    // fixed list works for a single entry.
    std::vector<std::string> box_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(box))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// Each source path is read once, checksum keys before index files, then `README.md`, then one
// text per licence or exception in the expression's order; an expression that does not parse
// asks for no licence text.
TEST_F(CopyProjectTest, ReadsEachNamedSourceOnceThenTheReadmeThenEachLicenceText) {
    struct Case {
        std::optional<std::string_view> license;
        std::string meta;
        std::vector<std::string> reads;
    };
    const std::string no_sources = meta_with("{}");
    // In the first case `a.sysml` is indexed twice but read once. In the second it has a checksum
    // as well as an index entry and keeps its place among the checksum keys, after `c.sysml`. For
    // licences, `Apache-2.0+` loses its plus in the file name, a `DocumentRef` prefix is kept, and
    // `MIT AND MIT` asks for one text.
    const std::vector<Case> cases = {
        {std::nullopt,
         meta_with(R"({"A":"a.sysml","B":"b.sysml","C":"a.sysml"})"),
         {"a.sysml", "b.sysml", "README.md"}},
        {std::nullopt,
         meta_with(R"({"A":"a.sysml"})",
                   R"({"c.sysml":{"value":"1","algorithm":"MD5"},"a.sysml":{"value":"2","algorithm":"MD5"}})"),
         {"c.sysml", "a.sysml", "README.md"}},
        {"MIT OR Apache-2.0", no_sources, {"README.md", "LICENSES/MIT.txt", "LICENSES/Apache-2.0.txt"}},
        {"Apache-2.0 WITH LLVM-exception",
         no_sources,
         {"README.md", "LICENSES/Apache-2.0.txt", "LICENSES/LLVM-exception.txt"}},
        {"MIT AND MIT", no_sources, {"README.md", "LICENSES/MIT.txt"}},
        {"LicenseRef-Custom", no_sources, {"README.md", "LICENSES/LicenseRef-Custom.txt"}},
        {"Apache-2.0+ AND (DocumentRef-spdx:LicenseRef-x OR MIT)",
         no_sources,
         {"README.md", "LICENSES/Apache-2.0.txt", "LICENSES/DocumentRef-spdx:LicenseRef-x.txt", "LICENSES/MIT.txt"}},
        {"MIT OR", no_sources, {"README.md"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.license.value_or(c.meta));
        // Starts each case from an empty target, so files of an earlier case cannot influence it.
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        // No readme and no Apache text are stored: those reads fail, yet they are still expected
        // in the list and the copy still succeeds.
        RecordingProject project{memory_project(c.license, c.meta,
                                                {{"a.sysml", "a"},
                                                 {"b.sysml", "b"},
                                                 {"c.sysml", "c"},
                                                 {"LICENSES/MIT.txt", "mit"},
                                                 {"LICENSES/LicenseRef-Custom.txt", "custom"}})};
        auto copied = copy_project_into_dir(project, target);
        ASSERT_TRUE(copied.has_value()) << copied.error().message();
        // Compares whole lists, so order, repeats and extra reads all count.
        EXPECT_EQ(*project.reads, c.reads);
    }
}

// A missing `README.md` or licence text is skipped: one record with the read error, then one per
// cause, nearest first. A `license` that does not parse gives one record and no licence text.
TEST_F(CopyProjectTest, SkippedFilesAndAnUnparsableLicenceAreLoggedAndTheCopySucceeds) {
    const CapturedLog log;
    // With an empty index, the readme and the one licence text are the only files asked for, and
    // both are missing: three records each, six in all.
    RecordingProject without_readme{memory_project("MIT", meta_with("{}"), {})};
    ASSERT_TRUE(copy_project_into_dir(without_readme, target).has_value());
    EXPECT_EQ(log.messages(Level::Debug, copy_target),
              (std::vector<std::string>{
                  "failed to read `README.md` from a project: no file `README.md`",
                  "  caused by: looked in memory",
                  "  caused by: nothing there",
                  "failed to read `LICENSES/MIT.txt` from a project: no file `LICENSES/MIT.txt`",
                  "  caused by: looked in memory",
                  "  caused by: nothing there",
              }));

    const CapturedLog invalid_log;
    // The readme is present this time, which leaves the licence expression as the only thing to
    // log.
    RecordingProject invalid{memory_project("MIT OR", meta_with("{}"), {{"README.md", "r"}})};
    ASSERT_TRUE(copy_project_into_dir(invalid, target).has_value());
    const auto records = invalid_log.messages(Level::Debug, copy_target);
    ASSERT_EQ(records.size(), 1u);
    // The parser's own description follows.
    const std::string_view prefix = "project's license `MIT OR` is not a valid SPDX license expression:\n";
    // The size comparison demands some text after the prefix without fixing the parser's wording.
    EXPECT_TRUE(records[0].starts_with(prefix) && records[0].size() > prefix.size()) << records[0];
    EXPECT_FALSE(std::filesystem::exists(platform::fs::join(target, "LICENSES")));
}

// A project without one of its records is refused before anything is written.
TEST_F(CopyProjectTest, AnIncompleteProjectIsRefusedBeforeAnythingIsWritten) {
    const std::string only_meta = platform::fs::join(work.path(), "only-meta");
    write_file(only_meta, ".meta.json", meta_json);
    write_file(only_meta, "src/a.sysml", source_text);
    project::MemoryProject neither;
    project::MemoryProject only_info;
    only_info.info = model::decode_project_info(info_json).value();

    // The copies run while this list is built, and the loop below only inspects their results. All
    // three share one target, so the single emptiness check at the end covers them together.
    const std::vector<std::pair<std::expected<void, CopyProjectError>, std::string>> cases = {
        {copy_project_into_dir(neither, target), "incomplete project: missing `.project.json` and `.meta.json`"},
        {copy_project_into_dir(project::LocalSrcProject::at(only_meta), target),
         "incomplete project: missing `.project.json`"},
        {copy_project_into_dir(only_info, target), "incomplete project: missing `.meta.json`"},
    };
    for (const auto& [result, text] : cases)
        expect_failure<CopyProjectError::IncompleteSource>(result, text);
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

// A source that `.meta.json` names but the project lacks ends the copy as a read error, after
// the records were written.
TEST_F(CopyProjectTest, AMissingSourceIsAReadErrorAfterTheRecords) {
    const std::string dir = platform::fs::join(work.path(), "project");
    write_file(dir, ".project.json", info_json);
    write_file(dir, ".meta.json", meta_with(R"({"A":"src/gone.sysml"})"));

    expect_failure<CopyProjectError::ProjectRead>(
        copy_project_into_dir(project::LocalSrcProject::at(dir), target),
        fmt::format("project read error: failed to open file\n  `{}/src/gone.sysml`:\n  No such file or "
                    "directory (os error 2)",
                    dir));
    // The two files are the records, written before the first source was opened.
    EXPECT_EQ(tree_of(target).size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(platform::fs::join(target, ".meta.json")));
}

// Source paths never lead outside the target: the kind refuses a path that climbs out of the
// project, and the copy refuses one the kind hands over; `.` components are dropped.
TEST_F(CopyProjectTest, APathThatClimbsOutIsRefusedAndNothingLandsOutsideTheTarget) {
    const std::string dir = platform::fs::join(work.path(), "project");
    write_file(dir, ".project.json", info_json);
    write_file(dir, ".meta.json", meta_with(R"({"A":"../outside.txt"})"));
    // The file really exists, so the refusal must come from the path check and not from a failed
    // open.
    write_file(work.path(), "outside.txt", "beside the project");
    const std::string kpar_dir = platform::fs::join(work.path(), "kpar");
    write_file(kpar_dir, ".project.json", info_json);
    write_file(kpar_dir, ".meta.json", meta_with(R"({"A":"../x"})"));
    const std::string kpar = platform::fs::join(work.path(), "climbing.kpar");
    // Needs the `zip` program. The archive is written outside the directory being packed, so it
    // cannot pick itself up.
    run({"zip", "-q", "-r", kpar, "."}, kpar_dir);
    // Lies inside `box`, so a copy that honoured the absolute path would show in box_entries.
    const std::string absolute = platform::fs::join(box, "absolute.txt");
    // Stores the bytes under the very path that the index names, so reading succeeds and the
    // refusal falls to the writing side. The path enters the JSON unescaped and must hold no
    // quotes or backslashes.
    const auto memory_naming = [](const std::string& path) {
        return memory_project(std::nullopt, meta_with(fmt::format(R"({{"A":"{}"}})", path)), {{path, "bytes"}});
    };

    struct Case {
        std::string name;
        std::expected<void, CopyProjectError> result;
        std::string message;
    };
    // The start of each message tells who refused: a read error comes from the project kind, a
    // write error from the copy. Taken from the target, `a/../../x` would land at `x` inside
    // `box`, right beside the target.
    const std::vector<Case> cases = {
        {"directory", copy_project_into_dir(project::LocalSrcProject::at(dir), target),
         "project read error: path `../outside.txt` is unsafe: path attempts to escape original path"},
        {"archive",
         copy_project_into_dir(project::LocalProject(project::LocalProject::LocalKpar{project::LocalKparProject(kpar)}),
                               target),
         "project read error: path `../x` is unsafe: path attempts to escape original path"},
        {"memory, climbing", copy_project_into_dir(project::MemoryProject{memory_naming("a/../../x")}, target),
         "environment write error: path `a/../../x` is unsafe: path attempts to escape original path"},
        {"memory, absolute", copy_project_into_dir(project::MemoryProject{memory_naming(absolute)}, target),
         fmt::format("environment write error: path `{}` is absolute", absolute)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result.has_value());
        EXPECT_EQ(c.result.error().message(), c.message);
    }
    EXPECT_EQ(box_entries(), std::vector<std::string>{"target"});

    // A harmless `.` component is accepted and dropped: `./a/b` is written as `a/b`.
    ASSERT_TRUE(copy_project_into_dir(project::MemoryProject{memory_naming("./a/b")}, target).has_value());
    EXPECT_EQ(read_file(platform::fs::join(target, "a/b")), "bytes");
}

// A source whose reading breaks part-way is a failure to write the destination; what arrived
// stays.
TEST_F(CopyProjectTest, AReadFailingWhileStreamingIsAWriteErrorOfTheDestination) {
    RecordingProject project{
        memory_project(std::nullopt, meta_with(R"({"A":"src/a.sysml"})"), {{"src/a.sysml", "package A;\n"}})};
    // Must match the indexed path exactly, since the reader is chosen by looking that path up in
    // the set.
    project.broken.insert("src/a.sysml");
    // The message names the destination file although the reading side failed; only the system
    // error text comes from the reader.
    expect_failure<CopyProjectError::EnvWrite>(
        copy_project_into_dir(project, target),
        fmt::format("environment write error: failed to write file\n  `{}/src/a.sysml`:\n  Input/output error "
                    "(os error 5)",
                    target));
    // The 4 bytes delivered before the error are still there: the copy does not remove a partly
    // written file.
    EXPECT_EQ(read_file(platform::fs::join(target, "src/a.sysml")), "pack");
}

// A second copy replaces every file it writes and leaves the others.
TEST_F(CopyProjectTest, CopyingAgainReplacesWhatItWritesAndKeepsTheRest) {
    const std::string dir = platform::fs::join(work.path(), "project");
    write_project(dir);
    ASSERT_TRUE(copy_project_into_dir(project::LocalSrcProject::at(dir), target).has_value());
    // Belongs to the target alone, so it shows whether a second copy clears the directory first.
    write_file(target, "left-over.txt", "kept");
    write_file(dir, ".project.json", R"({"name":"demo","publisher":"acme","version":"2.0.0","usage":[]})");
    write_file(dir, "src/a.sysml", "package A2;\n");

    ASSERT_TRUE(copy_project_into_dir(project::LocalSrcProject::at(dir), target).has_value());
    EXPECT_EQ(read_file(platform::fs::join(target, "src/a.sysml")), "package A2;\n");
    // Searches for the new version instead of comparing the whole text, so the test does not
    // depend on how the record is laid out.
    EXPECT_NE(read_file(platform::fs::join(target, ".project.json")).find("\"2.0.0\""), std::string::npos);
    EXPECT_EQ(read_file(platform::fs::join(target, "left-over.txt")), "kept");
}

// The target must exist: writing `.project.json` fails first.
TEST_F(CopyProjectTest, AMissingTargetIsAWriteError) {
    const std::string dir = platform::fs::join(work.path(), "project");
    write_project(dir);
    // The parent `box` exists, so only the last component is absent.
    const std::string missing = platform::fs::join(box, "missing");
    expect_failure<CopyProjectError::EnvWrite>(
        copy_project_into_dir(project::LocalSrcProject::at(dir), missing),
        fmt::format("environment write error: failed to create file\n  `{}/.project.json`:\n  No such file or "
                    "directory (os error 2)",
                    missing));
    // The failed copy must not have created the directory on its way.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
} // namespace bundra::env
