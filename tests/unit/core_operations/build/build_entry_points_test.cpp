#include "core/operations/build/build_project_kpar.hpp"
#include "core/operations/build/kpar_file_name.hpp"

#include "tests/unit/core_operations/operations_test_support.hpp"

#include "core/config/workspace_file.hpp"
#include "core/model/project_metadata_json.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using namespace operations_test;
using platform::log::Level;
using Names = std::vector<std::string>;

constexpr std::string_view sysml_metamodel = "https://www.omg.org/spec/SysML/20250201";

// The text as the inside of a JSON string.
std::string json_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '\t' || c == '\0') {
            out += c == '\t' ? "\\t" : "\\u0000";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// A buildable project: one source, its index, the given name, version and metamodel.
void write_buildable(const std::string& dir, std::string_view name, std::string_view version,
                     std::optional<std::string_view> metamodel = std::nullopt) {
    write_file(dir, ".project.json",
               fmt::format(R"({{"name":"{}","version":"{}"}})", json_text(name), json_text(version)));
    write_file(dir, ".meta.json",
               fmt::format(R"({{"index":{{"P":"p.sysml"}},"created":"2024-01-01T00:00:00Z"{}}})",
                           metamodel ? fmt::format(R"(,"metamodel":"{}")", *metamodel) : std::string()));
    write_file(dir, "p.sysml", "package P;\n");
}

// Letters and digits of any script stay, everything else becomes `_`; the version stays as
// written, dots, backslashes and all, since the name in front keeps it one file name.
TEST(DefaultKparFileName, NameAndVersion) {
    struct Case {
        std::string name;
        std::string version;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"my model", "1.2.0", "my_model-1.2.0.kpar"},
        {"a.b-c/d\\e:f", "1.0.0+build.5", "a_b_c_d_e_f-1.0.0+build.5.kpar"},
        {"Ünïcödé ٣ⅷ", "0.1.0-rc.1", "Ünïcödé_٣ⅷ-0.1.0-rc.1.kpar"},
        {"tab\there", "not semver", "tab_here-not semver.kpar"},
        {"demo", "..", "demo-...kpar"},
        {"demo", ".1.0.0", "demo-.1.0.0.kpar"},
        {"demo", "1..2", "demo-1..2.kpar"},
        {"demo", "1\\0", "demo-1\\0.kpar"},
        {"demo", "", "demo-.kpar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.version);
        Workdir work;
        write_buildable(work.path(), c.name, c.version);
        const auto name = default_kpar_file_name(model::LocalSrcProject{work.path()});
        ASSERT_TRUE(name.has_value()) << name.error().message();
        EXPECT_EQ(*name, c.expected);
    }
}

TEST(DefaultKparFileName, Refusals) {
    for (const std::string& version : {std::string("../../escape"), std::string("1.0/x"), std::string("1\0x", 3)}) {
        SCOPED_TRACE(version);
        Workdir work;
        write_buildable(work.path(), "demo", version);
        const auto name = default_kpar_file_name(model::LocalSrcProject{work.path()});
        ASSERT_FALSE(name.has_value());
        EXPECT_EQ(name.error().message(),
                  fmt::format("version `{}` cannot be part of an archive file name: it must hold no `/` or NUL",
                              version));
    }
    Workdir work;
    auto name = default_kpar_file_name(model::LocalSrcProject{work.path()});
    ASSERT_FALSE(name.has_value());
    EXPECT_EQ(name.error().message(), "missing project info file `.project.json`");
    write_file(work.path(), ".project.json", "[1]");
    name = default_kpar_file_name(model::LocalSrcProject{work.path()});
    ASSERT_FALSE(name.has_value());
    EXPECT_TRUE(std::holds_alternative<KparBuildError::ProjectRead>(name.error().variant()));
}

// A single-project build of a project inside a workspace applies no workspace metamodel, and
// its failure keeps an archive an earlier build left at the output path.
TEST(BuildProjectKpar, NoWorkspaceMetamodelAndNoRemovalOfEarlierArchives) {
    const KparBuildOptions stored_with_index{
        .compression = KparCompression::Stored, .allow_path_usage = false, .update_index = true};
    Workdir work;
    const std::string dir = work / "one";
    write_buildable(dir, "one", "1.0.0");
    const std::string output = work / "one.kpar";
    const auto built = build_project_kpar(project::LocalSrcProject::at(dir), output, stored_with_index);
    ASSERT_TRUE(built.has_value());
    EXPECT_FALSE(model::decode_project_metadata(zip_member(output, ".meta.json"))->metamodel.has_value());

    const std::string earlier = read_file(output);
    std::filesystem::remove(platform::fs::join(dir, ".project.json"));
    const auto failed = build_project_kpar(project::LocalSrcProject::at(dir), output, stored_with_index);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "missing project info file `.project.json`");
    EXPECT_EQ(read_file(output), earlier);
}

class WorkspaceBuild : public ::testing::Test {
protected:
    Workdir work;
    std::string output_dir = work / "output";

    void SetUp() override { std::filesystem::create_directories(output_dir); }
    config::LocalWorkspace workspace(std::string_view json) {
        write_file(work.path(), ".workspace.json", json);
        return config::read_workspace_file(work.path()).value();
    }
    std::expected<std::vector<project::LocalKparProject>, KparBuildError> build(const config::LocalWorkspace& ws) {
        return build_workspace_kpars(
            ws.root, ws.info, output_dir,
            {.compression = KparCompression::Deflated, .allow_path_usage = false, .update_index = true});
    }
};

// Projects are built in file order under their default names, each with the workspace
// metamodel where it sets none.
TEST_F(WorkspaceBuild, BuildsEveryProjectInOrder) {
    write_buildable(work / "a", "alpha", "1.0.0");
    write_buildable(work / "b", "beta", "2.0.0", sysml_metamodel);
    const auto ws = workspace(fmt::format(R"({{"projects":[{{"path":"a","iris":[]}},{{"path":"b","iris":[]}}],)"
                                          R"("meta":{{"metamodel":"{}"}}}})",
                                          sysml_metamodel));
    const auto built = build(ws);
    ASSERT_TRUE(built.has_value()) << platform::format_error_chain(built.error());
    ASSERT_EQ(built->size(), 2u);
    EXPECT_EQ((*built)[0].archive_path, output_dir + "/alpha-1.0.0.kpar");
    EXPECT_EQ((*built)[1].archive_path, output_dir + "/beta-2.0.0.kpar");
    for (const auto& archive : *built) {
        EXPECT_EQ(model::decode_project_metadata(zip_member(archive.archive_path, ".meta.json"))->metamodel,
                  sysml_metamodel);
    }
}

// Without a workspace metamodel nothing is merged or compared.
TEST_F(WorkspaceBuild, NoMetamodelNoCheck) {
    write_buildable(work / "a", "alpha", "1.0.0", "https://www.omg.org/spec/KerML/20250201");
    write_buildable(work / "b", "beta", "1.0.0");
    for (const std::string_view json : {R"({"projects":[{"path":"a","iris":[]},{"path":"b","iris":[]}]})",
                                        R"({"projects":[{"path":"a","iris":[]},{"path":"b","iris":[]}],"meta":{}})"}) {
        SCOPED_TRACE(json);
        const auto built = build(workspace(json));
        ASSERT_TRUE(built.has_value()) << platform::format_error_chain(built.error());
        EXPECT_FALSE(model::decode_project_metadata(zip_member(output_dir + "/beta-1.0.0.kpar", ".meta.json"))
                         ->metamodel.has_value());
    }
}

// The first failure ends the workspace build: archives built before it stay, the failing
// project's output path keeps an earlier archive, and later projects are not built.
TEST_F(WorkspaceBuild, StopsAtTheFirstFailure) {
    write_buildable(work / "a", "alpha", "1.0.0");
    write_buildable(work / "b", "beta", "1.0.0");
    write_file(work / "b", ".meta.json", R"({"index":{"P":"gone.sysml"},"created":"2024-01-01T00:00:00Z"})");
    write_buildable(work / "c", "gamma", "1.0.0");
    write_file(output_dir, "beta-1.0.0.kpar", "earlier");
    const auto built = build(workspace(R"({"projects":[{"path":"a","iris":[]},{"path":"b","iris":[]},)"
                                       R"({"path":"c","iris":[]}]})"));
    ASSERT_FALSE(built.has_value());
    EXPECT_TRUE(built.error().message().starts_with("failed to open file\n  `" + work / "b/gone.sysml`"));
    EXPECT_EQ(zip_names(output_dir + "/alpha-1.0.0.kpar").back(), ".meta.json");
    EXPECT_EQ(read_file(output_dir + "/beta-1.0.0.kpar"), "earlier");
    EXPECT_FALSE(std::filesystem::exists(output_dir + "/gamma-1.0.0.kpar"));
    EXPECT_EQ(entry_count(output_dir), 2u);
}

} // namespace
} // namespace bundra::operations
