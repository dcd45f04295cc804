/*
 * These tests run `exclude_sources` on a project in a temporary work directory and check both what
 * it returns and what `.meta.json` holds afterwards. The fixture writes the same record before
 * each test, so a test changes only what it needs. Successful calls are judged by the returned
 * checksum and symbols for each path, and failed calls by the error and by the file staying as it
 * was.
 */
#include "core/operations/usage/exclude_sources.hpp"

#include "tests/unit/core_operations/operations_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace operations_test;
using platform::log::Level;
using Paths = std::vector<std::string>;

// The record is written compactly on purpose: a rewrite comes out indented, so even a rewrite with
// equal content changes the text. `c.sysml` has a checksum entry but no symbols, while `./a.sysml`
// has a symbol but no checksum entry.
constexpr std::string_view meta_json =
    R"({"index":{"A":"a.sysml","X":"x.sysml","B":"a.sysml","Y":"./a.sysml"},"created":"2024-01-01T00:00:00Z",)"
    R"("checksum":{"x.sysml":{"value":"","algorithm":"NONE"},"a.sysml":{"value":"ab","algorithm":"MD5"},)"
    R"("c.sysml":{"value":"","algorithm":"NONE"}}})";

class ExcludeSources : public ::testing::Test {
protected:
    // `work` must stay declared before `project`, whose initializer takes its path.
    Workdir work;
    model::LocalSrcProject project{work.path()};

    void SetUp() override { write_file(work.path(), ".meta.json", meta_json); }
    std::string meta() const { return read_file(work / ".meta.json"); }
};

// Both maps lose the path's entries (exact text), the rest keep their order; the file itself
// need not exist.
TEST_F(ExcludeSources, RemovesTheEntriesOfEachPath) {
    CapturedLog log;
    const auto outcomes = exclude_sources(project, Paths{"a.sysml", "c.sysml"});
    ASSERT_TRUE(outcomes.has_value()) << outcomes.error().message();
    ASSERT_EQ(outcomes->size(), 2u);
    EXPECT_EQ((*outcomes)[0].checksum, (model::InterchangeProjectChecksumRaw{"ab", "MD5"}));
    EXPECT_EQ((*outcomes)[0].symbols, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ((*outcomes)[1].checksum, (model::InterchangeProjectChecksumRaw{"", "NONE"}));
    EXPECT_TRUE((*outcomes)[1].symbols.empty());
    // `X` and `Y` close up in the index, `created` stays between the two maps, and `./a.sysml`
    // survives because it is a different text from `a.sysml`.
    EXPECT_EQ(meta(), "{\n  \"index\": {\n    \"X\": \"x.sysml\",\n    \"Y\": \"./a.sysml\"\n  },\n  \"created\": "
                      "\"2024-01-01T00:00:00Z\",\n  \"checksum\": {\n    \"x.sysml\": {\n      \"value\": \"\",\n      "
                      "\"algorithm\": \"NONE\"\n    }\n  }\n}\n");
    EXPECT_EQ(log.messages(Level::Info, "bundra_core::commands::exclude"),
              (std::vector<std::string>{"   Excluding file: `a.sysml`", "   Excluding file: `c.sysml`"}));
}

// A path known only to the index is enough.
TEST_F(ExcludeSources, APathOnlyInTheIndex) {
    const auto outcomes = exclude_sources(project, Paths{"./a.sysml"});
    ASSERT_TRUE(outcomes.has_value());
    EXPECT_FALSE((*outcomes)[0].checksum.has_value());
    EXPECT_EQ((*outcomes)[0].symbols, std::vector<std::string>{"Y"});
}

// A path named nowhere (after earlier paths of the same call took their entries, too) fails and
// nothing is written.
TEST_F(ExcludeSources, UnknownPathsFailWithoutWriting) {
    // The last path of each case is the one that fails. The second `x.sysml` finds nothing because
    // the first one already took its entries, and `nowhere` fails after `a.sysml` was matched.
    const std::vector<Paths> cases = {{"b.sysml"}, {"a.sysml/"}, {"x.sysml", "x.sysml"}, {"a.sysml", "nowhere"}};
    for (const auto& paths : cases) {
        SCOPED_TRACE(paths.back());
        const auto outcomes = exclude_sources(project, paths);
        ASSERT_FALSE(outcomes.has_value());
        EXPECT_EQ(platform::format_error_chain(outcomes.error()),
                  fmt::format("could not find file `{}` in project metadata", paths.back()));
        EXPECT_EQ(meta(), meta_json);
    }
}

TEST_F(ExcludeSources, MetadataMustExistAndRead) {
    std::filesystem::remove(work / ".meta.json");
    // Even an empty list needs the metadata file, and the failed call must not create one.
    auto outcomes = exclude_sources(project, Paths{});
    ASSERT_FALSE(outcomes.has_value());
    EXPECT_EQ(platform::format_error_chain(outcomes.error()), "project is missing metadata file `.meta.json`");
    EXPECT_FALSE(std::filesystem::exists(work / ".meta.json"));

    // An array is valid JSON but no metadata record, so the failure is reported as a project
    // error, not as a missing file or unknown path.
    write_file(work.path(), ".meta.json", "[]");
    outcomes = exclude_sources(project, Paths{"a.sysml"});
    ASSERT_FALSE(outcomes.has_value());
    EXPECT_TRUE(std::holds_alternative<operations::ExcludeError::Project>(outcomes.error().variant()));
}

// With no paths the record is written back as read.
TEST_F(ExcludeSources, AnEmptyListRewritesTheRecord) {
    ASSERT_TRUE(exclude_sources(project, Paths{}).has_value());
    EXPECT_TRUE(meta().starts_with("{\n  \"index\": {\n    \"A\": \"a.sysml\""));
}

} // namespace
} // namespace bundra::operations
