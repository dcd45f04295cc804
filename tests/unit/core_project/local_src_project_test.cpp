/*
 * Exercises a project kept as a directory on disk: its two JSON records, its source files, its
 * checksums and the entries it contributes to a lock. A test writes files into a private temporary
 * directory, builds a project value over it and compares the outcome, often down to the exact
 * error text. Project values are cheap to rebuild and hold no file contents, so a test can change
 * the directory between two calls and see the new state. Expected and carried values, such as a
 * known checksum, are set on the project value itself, not stored in the directory.
 */
#include "core/model/json_text.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/canonical_checksum.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/memory_source_reader.hpp"
#include "tests/support/release_files.hpp"

#include "independent_checksum.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bundra::project {
namespace {

namespace fs = platform::fs;

// GoogleTest constructs a new fixture for each test, so directories are not shared between tests.
// project() returns a new value per call; to set an expectation or a carried checksum, a test has
// to keep that value in a variable.
class LocalSrcProjectTest : public ::testing::Test {
protected:
    // Parents are created first, so "a/b.sysml" works in an empty directory. A failed ASSERT here
    // leaves only this helper, and the calling test carries on.
    void write(const std::string& relative, std::string_view text) {
        const std::string path = fs::join(dir_.path(), relative);
        ASSERT_TRUE(fs::fs_create_dir_all(*fs::parent(path)));
        ASSERT_TRUE(fs::fs_write(path, text));
    }
    std::string path(std::string_view relative) const { return fs::join(dir_.path(), relative); }
    LocalSrcProject project() const { return LocalSrcProject::at(dir_.path()); }

    fs::TempDir dir_ = fs::TempDir::create().value();
};

// The empty "usage" list matters: it must read back as an empty vector, which is different from
// having no record at all.
constexpr std::string_view kLibInfo = R"({"name":"lib","publisher":"acme","version":"1.0.0","usage":[]})";
// Has no "checksum" entry, and the tests that store it never create a/b.sysml, so they also show
// that an indexed file need not exist for the records to be read.
constexpr std::string_view kLibMeta = R"({"index":{"A":"a/b.sysml"},"created":"2024-01-01T00:00:00Z"})";

// A standard-library project given per-file checksums to recompute: the digests of its sources
// must equal the published ones, and the whole checksum the independent program's.
TEST_F(LocalSrcProjectTest, CanonicalChecksumMatchesIndependentComputations) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string library =
        std::string(QUARVE_SHARED_DIR) + "/data/sysml-release/sysml.library/Domain Libraries/Quantities and Units";
    // Copying onto an existing directory copies the contents of the library, not the directory
    // itself, so its .meta.json lands directly under dir_.
    std::filesystem::copy(library, dir_.path(), std::filesystem::copy_options::recursive);
    auto meta = model::decode_project_metadata(fs::fs_read_to_string(path(".meta.json")).value()).value();
    auto& checksums = meta.checksum.emplace();
    // An algorithm other than SHA256 forces the digest to be computed from the file, so the
    // placeholder "0" must not survive. Several symbols may name one file; insert_or_assign then
    // simply rewrites the same entry.
    for (const auto& [symbol, file] : meta.index)
        checksums.insert_or_assign(file, {"0", "MD5"});
    checksums.insert_or_assign("unlisted.sysml", {"ABCDEF0123", "SHA256"}); // trusted, never opened
    write(".meta.json", model::to_pretty_json_string(meta));

    std::map<std::string, std::string> published;
    std::istringstream lines(fs::fs_read_to_string(std::string(QUARVE_SHARED_DIR) + "/data/stdlib-sha256.txt").value());
    // Reads one line per round as "symbol digest". A first token starting with '#' marks a comment
    // line, whose remainder is consumed with digest as scratch space; otherwise its words would be
    // taken for symbols and digests.
    for (std::string symbol, digest; lines >> symbol;) {
        if (symbol.starts_with('#'))
            std::getline(lines, digest);
        else if (lines >> digest)
            published[symbol] = digest;
    }
    const auto canonical = canonical_metadata_async(project()).value().value();
    std::size_t compared = 0;
    for (const auto& [symbol, file] : canonical.index) {
        // Symbols without a published digest are skipped, so the loop could pass without comparing
        // anything; the count checked after it rules that out.
        if (!published.contains(symbol)) continue;
        EXPECT_EQ(canonical.checksum->find(file)->value, published[symbol]) << file;
        EXPECT_EQ(canonical.checksum->find(file)->algorithm, "SHA256");
        ++compared;
    }
    EXPECT_GT(compared, 10u);
    // A SHA256 entry keeps its recorded value apart from letter case: ABCDEF0123 becomes
    // abcdef0123.
    EXPECT_EQ(canonical.checksum->find("unlisted.sysml")->value, "abcdef0123");

    const std::string independent = project_test::independent_canonical_checksum(dir_.path());
    // A SHA-256 digest is 32 bytes, hence 64 hex digits. Stopping here keeps an empty or cut-off
    // result from being used as the reference below.
    ASSERT_EQ(independent.size(), 64u);
    EXPECT_EQ(project().checksum_canonical_hex().value(), independent);
    EXPECT_EQ(canonical_checksum_async(project()).value(), independent); // the generic default agrees
    EXPECT_EQ(project().stored_checksum_hex().value(), StoredChecksum::project(independent));
}

TEST_F(LocalSrcProjectTest, ReadsAnswerPresentAbsentOrTheFilesFault) {
    write(".meta.json", kLibMeta);
    // Only .meta.json exists at this point, so reads of the other record succeed with nullopt
    // instead of failing.
    EXPECT_EQ(project().read_info().value(), std::nullopt);
    EXPECT_EQ(project().read_version().value(), std::nullopt);
    EXPECT_EQ(project().read_usages().value(), std::nullopt);
    EXPECT_TRUE(project().read_meta().value().has_value());

    write(".project.json", kLibInfo);
    EXPECT_EQ(project().read_version().value(), "1.0.0");
    EXPECT_EQ(project().read_usages().value(), std::vector<InterchangeProjectUsageRaw>{});

    // .project.json is still valid and is where the version lives, yet read_version fails: a
    // malformed .meta.json is reported even by a read that needs nothing from it.
    write(".meta.json", "{");
    const auto broken = project().read_version();
    ASSERT_FALSE(broken);
    EXPECT_TRUE(std::holds_alternative<ProjectError::Deserialize>(broken.error().variant()));
}

TEST_F(LocalSrcProjectTest, IdentityChecksPublisherBeforeName) {
    write(".project.json", kLibInfo);
    struct Case {
        // Two levels of optional: an empty outer one means the publisher is not checked, while an
        // empty inner one demands a project without a publisher. The second row spells out the
        // inner type because a plain nullopt would select the outer level.
        std::optional<std::optional<std::string>> publisher;
        std::optional<std::string> name;
        std::string message; // empty: accepted
    };
    // The fifth row decides the order: both publisher and name are wrong, and only the publisher
    // is reported.
    const std::vector<Case> cases = {
        {std::nullopt, "other", "project name `lib` does not match expected `other`"},
        {std::optional<std::string>(), std::nullopt, "project publisher `acme` does not match expected `<none>`"},
        {"acme", "lib", ""},
        {"acme", "other", "project name `lib` does not match expected `other`"},
        {"else", "other", "project publisher `acme` does not match expected `else`"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& [publisher, name, message] : cases) {
        auto checked = project();
        checked.expected_publisher = publisher;
        checked.expected_name = name;
        const auto read = checked.read_project();
        // Success maps to the empty string, so accepted and refused rows share one comparison.
        EXPECT_EQ(read ? "" : read.error().message(), message);
    }
    fs::fs_remove_file(path(".project.json")).value();
    auto expecting = project();
    expecting.expected_name = "other";
    EXPECT_TRUE(expecting.read_project()); // nothing to check without `.project.json`
}

TEST_F(LocalSrcProjectTest, ReadSourceStaysInsideTheDirectory) {
    write("a/b.sysml", "part b;");
    write("b.sysml", "part top;");
    write("README.md", "readme");
    // The two b.sysml files hold different texts, so resolving ".." wrongly would show up. No
    // records are written here: a source, even README.md, can be read without being listed
    // anywhere.
    const std::vector<std::pair<std::string, std::string>> opened = {
        {"a/./b.sysml", "part b;"}, {"a/../b.sysml", "part top;"}, {"README.md", "readme"}};
    for (const auto& [relative, text] : opened)
        EXPECT_EQ(project().read_source(relative).value().read_to_end().value(), text);

    // In "a/../../b.sysml" the depth goes 1, 0, -1, and dropping below zero is refused. The last
    // path obeys the rules and fails only when opened, so its message carries the full path and
    // the system error.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"../b.sysml", "path `../b.sysml` is unsafe: path attempts to escape original path"},
        {"a/../../b.sysml", "path `a/../../b.sysml` is unsafe: path attempts to escape original path"},
        {"/etc/passwd", "path `/etc/passwd` is absolute"},
        {"a/missing.sysml",
         "failed to open file\n  `" + path("a/missing.sysml") + "`:\n  No such file or directory (os error 2)"},
    };
    for (const auto& [relative, message] : refused)
        EXPECT_EQ(project().read_source(relative).error().message(), message);
}

// Fails after handing out some bytes.
struct BreakingReader {
    bool gave = false;
    // Never returns 0, the end-of-data answer, so a copy loop can stop only on the error. The
    // buffer must hold at least one byte.
    std::expected<std::size_t, platform::IoError> read(std::span<char> buffer) {
        if (gave) return std::unexpected(platform::IoError::from_errno(EIO));
        gave = true;
        buffer[0] = 'x';
        return 1;
    }
};

TEST_F(LocalSrcProjectTest, WriteSourceCreatesDirectoriesAndReportsTheDestination) {
    MemorySourceReader first("first");
    ASSERT_TRUE(local_src_write_source(project(), "deep/new/dir/f.txt", first));
    MemorySourceReader second("2");
    // The second text is shorter than the first, so reading back exactly "2" proves the old
    // content was truncated, not partly overwritten as "2irst".
    ASSERT_TRUE(local_src_write_source(project(), "deep/new/dir/f.txt", second));
    EXPECT_EQ(fs::fs_read_to_string(path("deep/new/dir/f.txt")).value(), "2");

    BreakingReader breaking;
    // The reader is what fails, but the error names the destination file. The byte delivered
    // before the failure stays on disk, so a failed write leaves a partial file.
    const auto failed = local_src_write_source(project(), "g.txt", breaking);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(),
              "failed to write file\n  `" + path("g.txt") + "`:\n  Input/output error (os error 5)");
    EXPECT_EQ(fs::fs_read_to_string(path("g.txt")).value(), "x");

    MemorySourceReader refused("x");
    EXPECT_EQ(local_src_write_source(project(), "../escape.txt", refused).error().message(),
              "path `../escape.txt` is unsafe: path attempts to escape original path");
    EXPECT_FALSE(fs::fs_metadata(fs::join(*fs::parent(dir_.path()), "escape.txt")));
}

TEST_F(LocalSrcProjectTest, LockSourcesRecordTheNominalOrRelativePath) {
    // Gives either the recorded path or the error message, letting one string comparison cover
    // both outcomes.
    const auto lock_path = [](const LocalSrcProject& project, const LockContext& context) {
        auto sources = project.lock_sources(context);
        if (!sources) return sources.error().message();
        return std::get<Source::LocalSrc>(sources->at(0).variant).src_path;
    };
    // This directory need not exist: with a nominal path and a known checksum both set, the entry
    // is built from those values alone, and the nominal path is recorded unchanged.
    LocalSrcProject carried = LocalSrcProject::at("/nowhere/lib/a");
    carried.nominal_path = "../lib/a";
    carried.known_checksum = std::string(64, 'e');
    const std::vector<Source> recorded = {Source{Source::LocalSrc{"../lib/a", std::string(64, 'e')}}};
    EXPECT_EQ(carried.lock_sources({"/w", "/w/app"}).value(), recorded);

    LocalSrcProject placed = LocalSrcProject::at("/w/libs/a");
    placed.known_checksum = "c";
    // The first context path is the base when present, giving "libs/a" under /w; without it the
    // second is used, so /w/app yields "../libs/a".
    EXPECT_EQ(lock_path(placed, {"/w", "/w/app"}), "libs/a");
    EXPECT_EQ(lock_path(placed, {std::nullopt, "/w/app"}), "../libs/a");
    EXPECT_EQ(lock_path(placed, {"/w/libs/a", std::nullopt}), ".");
    // With neither base path there is nothing to be relative to, and the call throws instead of
    // returning an error.
    EXPECT_THROW((void)placed.lock_sources({}), platform::InternalError);

    write(".project.json", kLibInfo); // no `.meta.json` and no carried checksum
    EXPECT_EQ(lock_path(project(), {"/"}), "project is missing `.project.json` and/or `.meta.json` files");
    write(".meta.json", kLibMeta);
    // Relative to "/", an absolute path is itself without the leading slash.
    EXPECT_EQ(lock_path(project(), {"/"}), dir_.path().substr(1));
}

TEST_F(LocalSrcProjectTest, StoredChecksumIgnoresTheCarriedChecksum) {
    write(".project.json", kLibInfo);
    // The MD5 entry makes the checksum depend on the text of a.sysml; with a SHA256 entry the
    // recorded value would be kept and editing the file would change nothing.
    write(".meta.json", R"({"index":{},"created":"c","checksum":{"a.sysml":{"value":"0","algorithm":"MD5"}}})");
    write("a.sysml", "one");
    auto carried = project();
    carried.known_checksum = std::string(64, '0');
    const auto before = carried.stored_checksum_hex().value();
    write("a.sysml", "two");
    const auto after = carried.stored_checksum_hex().value();
    EXPECT_NE(before, after);
    EXPECT_NE(after->hex, *carried.known_checksum);

    // The same project value now fails, so the text is read again on each call and neither the
    // earlier result nor the carried checksum serves as a fallback.
    fs::fs_remove_file(path("a.sysml")).value();
    EXPECT_EQ(carried.stored_checksum_hex().error().message(),
              "failed to open file\n  `" + path("a.sysml") + "`:\n  No such file or directory (os error 2)");
}

} // namespace
} // namespace bundra::project
