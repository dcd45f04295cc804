/*
 * Stores one small project in seven forms and checks that `copy_project_into_dir` yields the same
 * tree from each. The fixture writes the project, an archive of it and a plain copy to disk; the
 * test then serves those over HTTP and builds a git repository and an in-memory project from the
 * same source. Each form is wrapped in a callable of one type that copies into a directory of its
 * own, which is read back as a map from path to content. The server has to stay up until the last
 * copy, and its request log is counted at the end.
 */
#include "core/env/copy_project_into_dir.hpp"

#include "copy_test_support.hpp"
#include "tests/support/http_fixture.hpp"

#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/git_project.hpp"
#include "core/project/local_project.hpp"
#include "core/project/memory_project.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/project/sourced_project.hpp"
#include "platform/http/client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace bundra::env {
namespace {

using namespace env_test;

// The records as the project writers put them, whatever the source's own bytes were.
constexpr std::string_view written_info = R"({
  "name": "demo",
  "publisher": "acme",
  "version": "1.0.0",
  "license": "MIT OR Apache-2.0"
}
)";
// Compared byte for byte, so indentation, key order and the final newline all count. Keys stay in
// the order of `copy_meta_json`: `src/a.sysml` comes before `data/deep/b.bin`, not sorted.
constexpr std::string_view written_meta = R"({
  "index": {
    "A": "src/a.sysml",
    "B": "src/a.sysml"
  },
  "created": "2024-01-01T00:00:00Z",
  "checksum": {
    "src/a.sysml": {
      "value": "x",
      "algorithm": "MD5"
    },
    "data/deep/b.bin": {
      "value": "y",
      "algorithm": "MD5"
    }
  }
}
)";

class CopyProjectKindsTest : public ::testing::Test {
protected:
    // Declared first because the initializers of `source` and `served` use its path.
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::string source = platform::fs::join(work.path(), "project");
    std::string served = platform::fs::join(work.path(), "served");

    void SetUp() override {
        write_copy_project(source);
        // The archive holds the project at its top level, as `zip` makes it from inside.
        std::filesystem::create_directories(served);
        // Zipping needs the project written first. The archive lies beside `source`, not in it, so
        // it cannot take itself in.
        run({"zip", "-q", "-r", platform::fs::join(served, "project.kpar"), "."}, source);
        std::filesystem::copy(source, platform::fs::join(served, "tree"), std::filesystem::copy_options::recursive);
    }

    // Names must differ between calls: an existing directory is accepted as it is, so a repeated
    // name would bring back the files of an earlier copy.
    std::string fresh_target(const std::string& name) {
        const std::string target = platform::fs::join(work.path(), "target-" + name);
        std::filesystem::create_directories(target);
        return target;
    }

    static std::map<std::string, std::string> expected_tree() {
        // The source's empty `usage` list is absent from the written record. The binary goes
        // through `shown` because `tree_of` lists contents over 1000 bytes by digest.
        return {{".project.json", std::string(written_info)},
                {".meta.json", std::string(written_meta)},
                {"src/a.sysml", std::string(source_text)},
                {"data/deep/b.bin", shown(binary_bytes())},
                {"README.md", "# demo\n"},
                {"LICENSES/MIT.txt", "MIT licence text\n"}};
    }
};

// One project, stored as each kind, copies into the same tree: the records rewritten, the named
// sources byte for byte (a binary one longer than the buffer, one named three times), the README
// and the licence text that exists; the missing licence text and the unnamed file are left out.
// The served archive is downloaded once for the whole copy.
TEST_F(CopyProjectKindsTest, EveryKindCopiesTheSameTree) {
    test_support::HttpFixture server({test_support::HttpFixture::files_route(served)});
    const auto fetcher = std::make_shared<project::ClientFetcher>(platform::http::build_http_client().value());
    const auto runtime = project::make_runtime();
    // The repository is made from a separate copy, so nothing done to that tree can reach
    // `source`, which is read again below.
    const std::string git_tree = platform::fs::join(work.path(), "git-tree");
    std::filesystem::copy(source, git_tree, std::filesystem::copy_options::recursive);
    const std::string git_url = bare_repository_of(git_tree, platform::fs::join(work.path(), "project.git"));

    project::MemoryProject memory;
    memory.info = model::decode_project_info(copy_info_json).value();
    memory.meta = model::decode_project_metadata(copy_meta_json).value();
    // Takes in every regular file, `unlisted.txt` included, so the copy itself has to leave that
    // one out. Keys are relative, such as `src/a.sysml`.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        if (entry.is_regular_file())
            memory.files.emplace(std::filesystem::relative(entry.path(), source).string(),
                                 read_file(entry.path().string()));
    }

    using Copy = std::function<std::expected<void, CopyProjectError>(const std::string&)>;
    // The projects have different types, so each is hidden behind a `Copy`. `std::function` needs
    // a copyable callable, and the initializer list below copies its elements; the shared pointer
    // allows both without copying the project.
    const auto copy_of = [](auto project) -> Copy {
        return [project = std::make_shared<decltype(project)>(std::move(project))](const std::string& target) {
            return copy_project_into_dir(*project, target);
        };
    };
    const std::vector<std::pair<std::string, Copy>> kinds = {
        {"directory", copy_of(project::LocalSrcProject::at(source))},
        {"local kpar", copy_of(project::LocalProject(project::LocalProject::LocalKpar{
                           project::LocalKparProject(platform::fs::join(served, "project.kpar"))}))},
        {"memory", copy_of(memory)},
        {"remote kpar",
         copy_of(project::BlockingProjectReader(
             project::remote_kpar_project_from_url(server.url("/project.kpar"), fetcher, std::nullopt).value(),
             runtime))},
        {"remote tree",
         copy_of(project::BlockingProjectReader(
             project::RemoteSrcProject(platform::url::Url::parse(server.url("/tree/")).value(), fetcher), runtime))},
        {"git", copy_of(project::git_project_new(git_url).value())},
        {"lockfile source", copy_of(project::SourcedProject(project::SourcedProject::LocalKpar{
                                project::LocalKparProject(platform::fs::join(served, "project.kpar"))}))},
    };

    for (const auto& [kind, copy] : kinds) {
        SCOPED_TRACE(kind);
        const std::string target = fresh_target(kind);
        auto copied = copy(target);
        ASSERT_TRUE(copied.has_value()) << copied.error().message();
        // Whole maps are compared, so an extra file fails as surely as a missing or altered one.
        EXPECT_EQ(tree_of(target), expected_tree());
    }
    // Of the seven kinds, one is given this URL; the other archive kinds open the file on disk.
    EXPECT_EQ(std::ranges::count(server.request_paths(), "/project.kpar"), 1);
}

} // namespace
} // namespace bundra::env
