/*
 * Exercises edits of single project fields against real files in a temporary directory. An edit
 * goes through the add, remove, set or clear operation, and the result is then checked by parsing
 * the files again, by rendering the field as printed lines, or by looking at the raw text. The
 * cases also fix which edits are refused and that a refused one leaves the project file as it was.
 */
#include "cli/commands/info/info_field_edits.hpp"
#include "cli/commands/info/info_field_print.hpp"
#include "cli/commands/info/info_project_files.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

namespace fs = platform::fs;

constexpr std::string_view meta_json = R"({
  "index": {"A": "a.sysml"},
  "created": "2025-01-01T00:00:00Z",
  "metamodel": "https://www.omg.org/spec/SysML/20250201",
  "checksum": {"a.sysml": {"value": "00", "algorithm": "SHA256"}}
})";

// Gives every case its own directory with a valid pair of project files, so edits made by one case
// are not seen by another.
class InfoFieldEdits : public ::testing::Test {
protected:
    // The `custom` key is deliberately unknown to the record, so a case can observe what a rewrite
    // does to it.
    void SetUp() override {
        ASSERT_TRUE(fs::fs_write(root + "/.project.json",
                                 R"({"name": "demo", "version": "1.0.0", "custom": 1, "usage": []})"));
        ASSERT_TRUE(fs::fs_write(root + "/.meta.json", meta_json));
    }
    std::string read(std::string_view file) { return fs::fs_read_to_string(root + "/" + std::string(file)).value(); }
    // Parses the file anew on every call, so a check sees what was written to disk and not a
    // cached record. value() throws if the file cannot be read.
    model::InterchangeProjectInfoRaw info() { return read_project_json_for_info(project).value(); }
    model::InterchangeProjectMetadataRaw meta() { return read_meta_json_for_info(project).value(); }

    // Members are initialised in declaration order: `root` needs `dir`, and `project` needs
    // `root`. Reordering them would read a member before it exists.
    fs::TempDir dir = fs::TempDir::create().value();
    std::string root = dir.path();
    model::LocalSrcProject project{root};
};

TEST_F(InfoFieldEdits, MaintainersAddedRemovedAndNumbered) {
    ASSERT_TRUE(cli_info_add(ListField::Maintainer, {"Ann"}, project));
    ASSERT_TRUE(cli_info_add(ListField::Maintainer, {"Bob"}, project));
    // Positions count from 1, so this removes Ann. Bob moves up and is printed as number 1 below.
    ASSERT_TRUE(cli_info_remove(ListField::Maintainer, 1, project));
    EXPECT_EQ(info_field_lines(project_info_field_values(InfoField::Maintainer, info()), true), "1: Bob\n");
    // A key that is not one of the record's fields does not survive a rewrite.
    EXPECT_EQ(read(".project.json").find("custom"), std::string::npos);

    // Repeated values are kept in the order given; adding does not merge them.
    ASSERT_TRUE(cli_info_add(ListField::Topic, {"a", "b", "a"}, project));
    EXPECT_EQ(info().topic, (std::vector<std::string>{"a", "b", "a"}));
    // Setting replaces the whole list, whereas adding appends to it.
    ASSERT_TRUE(cli_info_set(FieldValue{InfoField::Topic, std::vector<std::string>{"x"}}, project));
    EXPECT_EQ(info().topic, std::vector<std::string>{"x"});
    // Clearing takes the key out of the file instead of leaving an empty list behind.
    ASSERT_TRUE(cli_info_clear(InfoField::Topic, project));
    EXPECT_EQ(read(".project.json").find("topic"), std::string::npos);
}

TEST_F(InfoFieldEdits, RemovalRefusalsWriteNothing) {
    ASSERT_TRUE(cli_info_add(ListField::Maintainer, {"a", "b", "c"}, project));
    const std::string before = read(".project.json");
    // Position 0 is refused before the length of the list matters: an empty topic list still
    // reports the invalid index for 0, but reports that there are none for 1. Position 4 is one
    // past the end of three maintainers.
    const std::tuple<ListField, std::uint64_t, std::string_view> cases[] = {
        {ListField::Maintainer, 0, "0 is an invalid index, maintainers are indexed from 1"},
        {ListField::Maintainer, 4, "trying to remove maintainer 4, but project has only 3"},
        {ListField::Topic, 1, "trying to remove topic 1, but project has none"},
        {ListField::Topic, 0, "0 is an invalid index, topics are indexed from 1"},
    };
    for (const auto& [field, position, message] : cases) {
        const auto removed = cli_info_remove(field, position, project);
        ASSERT_FALSE(removed) << message;
        EXPECT_EQ(removed.error()->message(), message);
        // Comparing the raw text, not the parsed record, also catches a rewrite that would change
        // nothing but the formatting.
        EXPECT_EQ(read(".project.json"), before);
    }
    // The last valid check after the refusals: position 2 takes out the middle entry and its
    // neighbours keep their order.
    ASSERT_TRUE(cli_info_remove(ListField::Maintainer, 2, project));
    EXPECT_EQ(info().maintainer, (std::vector<std::string>{"a", "c"}));
}

TEST_F(InfoFieldEdits, MetaFieldsAndUncheckedValues) {
    ASSERT_TRUE(cli_info_set(FieldValue{InfoField::IncludesImplied, false}, project));
    ASSERT_TRUE(cli_info_clear(InfoField::Metamodel, project));
    const auto changed = meta();
    // The field is optional, so a stored false must stay distinct from an absent value.
    EXPECT_EQ(changed.includes_implied, false);
    EXPECT_FALSE(changed.metamodel);
    // Fields that were not edited have to survive the rewrite of the metadata file, here the
    // creation time, checksum and index.
    EXPECT_EQ(changed.created, "2025-01-01T00:00:00Z");
    EXPECT_EQ(info_field_lines(project_meta_field_values(InfoField::Checksum, changed), false),
              "SHA256(a.sysml) = 00\n");
    EXPECT_EQ(info_field_lines(project_meta_field_values(InfoField::Index, changed), true), "1: `A` in `a.sysml`\n");

    // This layer stores what it is given: checks belong to the caller.
    ASSERT_TRUE(cli_info_set(FieldValue{InfoField::Version, std::string("not semver")}, project));
    EXPECT_EQ(info().version, "not semver");
    // An absent field renders as no lines at all, not as an empty line.
    EXPECT_EQ(info_field_lines(project_info_field_values(InfoField::Description, info()), false), "");
}

TEST_F(InfoFieldEdits, EachFileMayBeMissingOrBroken) {
    ASSERT_TRUE(fs::fs_remove_file(root + "/.meta.json"));
    // A project field can be edited while the metadata file is absent; the edit of a metadata
    // field below cannot.
    ASSERT_TRUE(cli_info_set(FieldValue{InfoField::Description, std::string("d")}, project));
    const auto meta_edit = cli_info_set(FieldValue{InfoField::IncludesDerived, true}, project);
    ASSERT_FALSE(meta_edit);
    EXPECT_EQ(meta_edit.error()->message(), "project does not appear to have a valid `.meta.json`");

    ASSERT_TRUE(fs::fs_write(root + "/.meta.json", "{not json"));
    const std::string before = read(".project.json");
    // A metadata file that exists but does not parse blocks even an edit of a project field,
    // unlike a missing one. The refusal comes before anything is written, so the project file
    // stays identical.
    const auto broken = cli_info_set(FieldValue{InfoField::Name, std::string("other")}, project);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error()->message().starts_with("failed to read `.project.json`: ")) << broken.error()->message();
    EXPECT_EQ(read(".project.json"), before);
}

} // namespace
} // namespace bundra::cli
