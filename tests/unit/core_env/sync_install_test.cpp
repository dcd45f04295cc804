#include "core/env/sync_install.hpp"

#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_env/install_test_support.hpp"

#include "core/env/local_env_error.hpp"
#include "core/model/env_create_error.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/git_project.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/http/client.hpp"
#include "platform/iri/iri.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace bundra::env {
namespace {

using namespace install_test;
using platform::fs::join;
using project::StoredChecksum;
using testing::EnvDir;

class SyncInstallTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::string source = write_demo(join(work.path(), "demo"), "1.0.0", "package A;\n");
    std::string served = join(work.path(), "served");
    std::string archive = join(served, "demo.kpar");

    void SetUp() override {
        std::filesystem::create_directories(served);
        zip_dir(source, archive);
    }

    StoredChecksum source_checksum() const {
        return project::LocalSrcProject::at(source).stored_checksum_hex().value().value();
    }
    StoredChecksum archive_checksum() const {
        return StoredChecksum::kpar(platform::crypto::sha256_hex(read_file(archive)));
    }
};

// Sync installs every kind of locked project, records the checksum it checked under its kind's
// key (none for git), and installs over an entry of the same version without asking. A remote
// archive is downloaded once for both the checksum and the copy.
TEST_F(SyncInstallTest, InstallsEachKindWithTheCheckedChecksum) {
    test_support::HttpFixture server({test_support::HttpFixture::files_route(served)});
    const auto fetcher = std::make_shared<project::ClientFetcher>(platform::http::build_http_client().value());
    std::filesystem::copy(source, join(work.path(), "git-tree"), std::filesystem::copy_options::recursive);
    const std::string git_repo =
        project_test::bare_repository_of(join(work.path(), "git-tree"), join(work.path(), "demo.git"));

    EnvDir dir;
    LocalDirectoryEnvironment env = dir.open();
    testing::LogCapture log;
    project_test::ScopedTmpdir tmpdir; // counts what the installs leave behind
    const auto install = [&](std::string iri, std::optional<StoredChecksum> expected, const auto& project) {
        SCOPED_TRACE(iri);
        auto installed = sync_install_project({iri, "1.0.0"}, expected, project, env);
        EXPECT_TRUE(installed) << chain_of(installed);
    };
    install("urn:sync:src", source_checksum(), project::LocalSrcProject::at(source));
    install("urn:sync:kpar", archive_checksum(), project::LocalKparProject(archive));
    install("urn:sync:remote", archive_checksum(),
            project::BlockingProjectReader(
                project::remote_kpar_project_from_url(server.url("/demo.kpar"), fetcher, std::nullopt).value(),
                project::make_runtime()));
    install("urn:sync:git", std::nullopt, project::git_project_new(git_repo).value());
    install("urn:sync:src", source_checksum(), project::LocalSrcProject::at(source));

    const auto& entries = env.manifest.project;
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::optional<EnvProjectChecksum>> recorded = {env_checksum_of(source_checksum()),
                                                                     env_checksum_of(archive_checksum()),
                                                                     env_checksum_of(archive_checksum()), std::nullopt};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].path);
        EXPECT_EQ(entries[i].checksum, recorded[i]);
        EXPECT_EQ(tree_of(dir.path(entries[i].path)), demo_tree("1.0.0", "package A;\n"));
    }
    EXPECT_EQ(recorded[0]->kind, EnvProjectChecksum::Kind::Src);
    EXPECT_EQ(recorded[1]->kind, EnvProjectChecksum::Kind::Kpar);
    EXPECT_EQ(dir.manifest_text(), write_env_toml(env.manifest));
    EXPECT_EQ(std::ranges::count(server.request_paths(), "/demo.kpar"), 1);
    EXPECT_EQ(info_lines(log),
              (std::vector<std::string>{install_line("urn:sync:src", "1.0.0"), install_line("urn:sync:kpar", "1.0.0"),
                                        install_line("urn:sync:remote", "1.0.0"), install_line("urn:sync:git", "1.0.0"),
                                        install_line("urn:sync:src", "1.0.0")}));
    EXPECT_EQ(tmpdir.leftovers(), 0u);
}

// A project that is not what the lockfile recorded, or that cannot be read, fails before the
// progress line and before anything is written.
TEST_F(SyncInstallTest, ACheckFailureWritesNothing) {
    const std::string zeros(64, '0');
    const std::string no_meta = write_demo(join(work.path(), "no-meta"), "1.0.0", "x");
    std::filesystem::remove(join(no_meta, ".meta.json"));
    using Install = std::function<std::expected<void, SyncError>(LocalDirectoryEnvironment&)>;
    struct Case {
        std::string name;
        Install install;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"directory",
         [&](auto& env) {
             return sync_install_project({"urn:sync:src", "1.0.0"}, StoredChecksum::project(zeros),
                                         project::LocalSrcProject::at(source), env);
         },
         "incorrect checksum for project with `urn:sync:src` in lockfile:\nexpected `src:" + zeros +
             "`, but the actual is\n`src:" + source_checksum().hex + "`"},
        {"archive",
         [&](auto& env) {
             return sync_install_project({"urn:sync:kpar", "1.0.0"}, StoredChecksum::kpar(zeros),
                                         project::LocalKparProject(archive), env);
         },
         "incorrect checksum for project with `urn:sync:kpar` in lockfile:\nexpected `kpar:" + zeros +
             "`, but the actual is\n`kpar:" + archive_checksum().hex + "`"},
        {"archive checksum for a directory",
         [&](auto& env) {
             return sync_install_project({"urn:sync:src", "1.0.0"}, StoredChecksum::kpar(source_checksum().hex),
                                         project::LocalSrcProject::at(source), env);
         },
         "incorrect checksum for project with `urn:sync:src` in lockfile:\nexpected `kpar:" + source_checksum().hex +
             "`, but the actual is\n`src:" + source_checksum().hex + "`"},
        {"directory without .meta.json",
         [&](auto& env) {
             return sync_install_project({"urn:sync:src", "1.0.0"}, StoredChecksum::project(zeros),
                                         project::LocalSrcProject::at(no_meta), env);
         },
         "project read error: project is missing `.project.json` and/or `.meta.json` files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvDir dir;
        LocalDirectoryEnvironment env = dir.open();
        testing::LogCapture log;
        auto result = c.install(env);
        ASSERT_FALSE(result);
        EXPECT_EQ(platform::format_error_chain(result.error()), c.message);
        EXPECT_EQ(dir.manifest_text(), manifest_header);
        EXPECT_TRUE(env.manifest.project.empty());
        EXPECT_FALSE(testing::exists(dir.path("lib")));
        EXPECT_TRUE(info_lines(log).empty());
    }
}

// An install failure names the project and carries the install error's text.
TEST_F(SyncInstallTest, AnInstallFailureNamesTheProject) {
    EnvDir dir;
    LocalDirectoryEnvironment env = dir.open();
    auto result =
        sync_install_project({"no scheme", "1.0.0"}, source_checksum(), project::LocalSrcProject::at(source), env);
    ASSERT_FALSE(result);
    EXPECT_EQ(
        result.error().message(),
        "failed to install project `no scheme`:\nproject installation error: failed to parse `no scheme` as IRI: " +
            platform::iri::Iri::parse("no scheme").error().message());
    EXPECT_EQ(result.error().source(), nullptr);
    EXPECT_EQ(dir.manifest_text(), manifest_header);
}

TEST(SyncError, Messages) {
    const auto env_error = platform::make_error<LocalEnvError>(LocalEnvError::ProjectNotFound{"urn:x"});
    // Shows the environment error in its text and has it as its cause.
    const auto with_cause = platform::make_error<model::EnvCreateError>(model::EnvCreateError::Write{env_error});
    struct Case {
        SyncError error;
        std::string chain;
    };
    const std::string caused = "environment write error: project `urn:x` not found in env  caused by: project "
                               "`urn:x` not found in env\n";
    const std::vector<Case> cases = {
        {SyncError::BadChecksum{"urn:x", StoredChecksum::project("ab"), StoredChecksum::kpar("cd")},
         "incorrect checksum for project with `urn:x` in lockfile:\nexpected `src:ab`, but the actual is\n`kpar:cd`"},
        {SyncError::MissingSource{{"urn:a", "u\"b"}},
         "project with identifiers [\"urn:a\", \"u\\\"b\"] has no known sources in lockfile"},
        {SyncError::MissingSource{{}}, "project with identifiers [] has no known sources in lockfile"},
        {SyncError::MissingIriSrcPath{"p"}, "no IRI given for project with src_path = `p` in lockfile"},
        {SyncError::MissingIriRemoteSrc{"u"}, "no IRI given for project with remote_src = `u` in lockfile"},
        {SyncError::MissingIriLocalKparPath{"k"}, "no IRI given for project with kpar_path = `k` in lockfile"},
        {SyncError::MissingIriRemoteKparPath{"r"}, "no IRI given for project with remote_kpar = `r` in lockfile"},
        {SyncError::MissingIriIndexKparUrl{"i"}, "no IRI given for project with index_kpar = `i` in lockfile"},
        {SyncError::MissingIriRemoteGitUrl{"g"}, "no IRI given for project with remote_git = `g` in lockfile"},
        {SyncError::MissingSrcPathStorage{"urn:x"},
         "cannot handle project with IRI `urn:x` residing in local file (type `local_src`) storage"},
        {SyncError::MissingRemoteSrcStorage{"urn:x"},
         "cannot handle project with IRI `urn:x` residing in remote (type `remote_src`) storage"},
        {SyncError::MissingLocalKparStorage{"urn:x"},
         "cannot handle project with IRI `urn:x` residing in local kpar (type `local_kpar`) storage"},
        {SyncError::MissingRemoteKparStorage{"urn:x"},
         "cannot handle project with IRI `urn:x` residing in remote kpar (type `remote_kpar`) storage"},
        {SyncError::MissingIndexKparStorage{"urn:x"},
         "cannot handle project with IRI `urn:x` residing in index kpar (type `index_kpar`) storage"},
        {SyncError::MissingRemoteGitStorage{"urn:x"},
         "cannot handle project with IRI `urn:x` residing in remote git repo (type `remote_git`) storage"},
        {SyncError::GitDownload{"https://h/r.git", with_cause},
         "failed to download git project from https://h/r.git: " + caused},
        {SyncError::InvalidRemoteSource{
             "nope", platform::url::ParseError(platform::url::ParseErrorKind::RelativeUrlWithoutBase)},
         "invalid remote source URL `nope`:\n" +
             platform::url::ParseError(platform::url::ParseErrorKind::RelativeUrlWithoutBase).message()},
        {SyncError::InstallFail{"urn:x", "why\n"}, "failed to install project `urn:x`:\nwhy\n"},
        {SyncError::InvalidProvidedVersion{"2.0.0", "urn:x", {"1.0.0", "1.1.0"}},
         "tried to install a non-provided version 2.0.0 of `urn:x`, which is\nan IRI marked as being provided by "
         "your tooling; provided versions are:\n[\"1.0.0\", \"1.1.0\"]"},
        {SyncError::ProjectRead{env_error}, "project read error: project `urn:x` not found in env"},
        {SyncError::ProjectRead{with_cause}, "project read error: " + caused},
        {SyncError::EnvRead{env_error}, "environment read error  caused by: project `urn:x` not found in env\n"},
        {SyncError::EnvWrite{env_error}, "environment write error  caused by: project `urn:x` not found in env\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chain);
        EXPECT_EQ(platform::format_error_chain(c.error), c.chain);
    }
}

} // namespace
} // namespace bundra::env
