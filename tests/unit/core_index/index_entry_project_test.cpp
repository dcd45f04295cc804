#include "core/index/index_entry_project.hpp"
#include "tests/support/release_files.hpp"

#include "core/model/json_text.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/blocking_project_reader.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/crypto/sha256.hpp"
#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_project/project_test_support.hpp"
#include "tests/unit/core_project/scripted_fetcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bundra::index {
namespace {

using model::InterchangeProjectUsageRaw;
using platform::url::Url;
using project_test::read_file;
using project_test::write_file;

static_assert(project::AsyncProjectReader<IndexEntryProject>);
static_assert(project::ProjectReader<project::BlockingProjectReader<IndexEntryProject>>);

constexpr std::string_view kVersionDir = "acme/lib/1.2.0-beta.1";
const std::string kHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// A real project of the published standard library.
constexpr std::string_view kSampleProject =
    "data/sysml-release/sysml.library/Kernel Libraries/Kernel Data Type Library";

CheckedVersionEntry version_entry(std::uint64_t size, std::string digest) {
    return CheckedVersionEntry{
        platform::semver::Version::parse("1.2.0-beta.1").value(),
        {InterchangeProjectUsageRaw{InterchangeProjectUsageRaw::Resource{"urn:kernel:semantic", "1.0.0"}}},
        size,
        std::move(digest),
        VersionStatus::Available};
}

class IndexEntryTest : public ::testing::Test {
protected:
    platform::fs::TempDir root = platform::fs::TempDir::create().value(); // what the index serves
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    project_test::ScopedTmpdir tmp;
    std::shared_ptr<const project::RemoteFetcher> sender =
        std::make_shared<project::ClientFetcher>(platform::http::build_http_client().value());

    std::string served(std::string_view name) const {
        return platform::fs::join(platform::fs::join(root.path(), std::string(kVersionDir)), std::string(name));
    }

    // The project of the version under `base` (an index root URL ending in `/`).
    IndexEntryProject project_under(const std::string& base, CheckedVersionEntry entry,
                                    std::shared_ptr<const project::RemoteFetcher> through = nullptr) const {
        const std::string dir = base + std::string(kVersionDir) + "/";
        auto project = IndexEntryProject::create(
            Url::parse(dir + "project.kpar").value(), Url::parse(dir + ".project.json").value(),
            Url::parse(dir + ".meta.json").value(), std::move(entry), through ? std::move(through) : sender);
        EXPECT_TRUE(project.has_value()) << project.error().message();
        return std::move(project).value();
    }

    // A copy of the sample project whose metadata lists every source under a checksum the
    // canonical checksum does not trust, so that computing it reads each source.
    std::string sample_project_copy() const {
        const std::string from = std::string(QUARVE_SHARED_DIR) + "/" + std::string(kSampleProject);
        const std::string to = platform::fs::join(work.path(), "src/lib");
        for (const auto& file : std::filesystem::directory_iterator(from))
            write_file(to, file.path().filename().string(), read_file(file.path().string()));
        auto meta = model::decode_project_metadata(read_file(platform::fs::join(to, ".meta.json"))).value();
        meta.checksum.emplace();
        for (const auto& [symbol, path] : meta.index)
            meta.checksum->insert_or_assign(path, model::InterchangeProjectChecksumRaw{"0", "MD5"});
        write_file(to, ".meta.json", model::to_pretty_json_string(meta));
        return to;
    }

    // Publishes the project directory as the version: its two files and its archive.
    std::string publish(const std::string& dir) const {
        write_file(served(""), ".project.json", read_file(platform::fs::join(dir, ".project.json")));
        write_file(served(""), ".meta.json", read_file(platform::fs::join(dir, ".meta.json")));
        project_test::run({"zip", "-q", "-r", served("project.kpar"), "lib"}, platform::fs::join(work.path(), "src"));
        return read_file(served("project.kpar"));
    }
};

TEST_F(IndexEntryTest, TheEntryAnswersWithoutTheIndex) {
    const std::string base = "http://127.0.0.1:1/";
    const auto entry = version_entry(1234, kHex);
    const project::BlockingProjectReader blocking(project_under(base, entry), project::make_runtime());
    const IndexEntryProject& project = blocking.inner();

    for (const auto& version : {project.read_version(), blocking.read_version()})
        EXPECT_EQ(version.value(), "1.2.0-beta.1");
    for (const auto& usages : {project.read_usages(), blocking.read_usages()})
        EXPECT_EQ(usages.value(), entry.usage);
    const std::vector<project::Source> sources{
        project::Source{project::Source::IndexKpar{base + std::string(kVersionDir) + "/project.kpar", 1234, kHex}}};
    EXPECT_EQ(project.lock_sources({}).value(), sources);
    EXPECT_EQ(project.stored_checksum_hex().value(), project::StoredChecksum::kpar(kHex));

    auto info = project.read_info();
    ASSERT_FALSE(info.has_value());
    ASSERT_TRUE(std::holds_alternative<IndexEntryError::Fetch>(info.error().variant()));
    const auto& fetch = std::get<IndexEntryError::Fetch>(info.error().variant()).error;
    EXPECT_TRUE(std::holds_alternative<JsonFetchError::Request>(fetch.variant()));
    // The project's error is the fetch error itself: same message, same cause.
    EXPECT_EQ(info.error().message(), fetch.message());
    EXPECT_EQ(info.error().source(), fetch.source());
    EXPECT_TRUE(info.error().message().starts_with("HTTP request to `" + base + std::string(kVersionDir) +
                                                   "/.project.json` failed: "))
        << info.error().message();
}

TEST_F(IndexEntryTest, BothFilesAreFetchedUntilTheyArriveTogetherAndThenKept) {
    test_support::HttpFixture server({test_support::HttpFixture::files_route(root.path())});
    const auto project = project_under(server.url("/"), version_entry(10, kHex));
    const std::string info_path = "/" + std::string(kVersionDir) + "/.project.json";
    const std::string meta_path = "/" + std::string(kVersionDir) + "/.meta.json";
    // How often each file was asked for since the last look. The two requests run together, so
    // an abandoned `.meta.json` request may reach the server, or its log, a little later.
    std::size_t seen = 0;
    const auto asked_since = [&] {
        const auto paths = server.request_paths();
        const auto fresh = std::ranges::subrange(paths.begin() + static_cast<std::ptrdiff_t>(seen), paths.end());
        seen = paths.size();
        return std::pair{std::ranges::count(fresh, info_path), std::ranges::count(fresh, meta_path)};
    };

    // `.project.json` is answered first; its failure is reported and the `.meta.json` request,
    // sent alongside, is abandoned.
    auto no_info = project.read_meta();
    ASSERT_FALSE(no_info.has_value());
    EXPECT_EQ(no_info.error().message(),
              "HTTP request to `" + server.url(info_path) + "` returned status 404 Not Found");
    const auto [first_info, first_meta] = asked_since();
    EXPECT_EQ(first_info, 1);

    // A missing `.meta.json` fails reading the information too, although that file arrived.
    // The version differs from the entry's: nothing compares the two.
    write_file(served(""), ".project.json", R"({"name": "lib", "version": "0.9.0", "usage": []})");
    auto no_meta = project.read_info();
    ASSERT_FALSE(no_meta.has_value());
    EXPECT_EQ(no_meta.error().message(),
              "HTTP request to `" + server.url(meta_path) + "` returned status 404 Not Found");
    const auto [second_info, second_meta] = asked_since();
    EXPECT_EQ(second_info, 1);
    EXPECT_GE(second_meta, 1);

    // Nothing of a failed attempt was kept: both files are asked for again.
    write_file(served(""), ".meta.json", R"({"index": {"A": "a.sysml"}, "created": "2024-01-01T00:00:00Z"})");
    auto info = project.read_info();
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ((*info)->version, "0.9.0");
    EXPECT_EQ(project.read_version().value(), "1.2.0-beta.1");
    auto meta = project.read_meta();
    ASSERT_TRUE(meta.has_value()) << meta.error().message();
    ASSERT_NE((*meta)->index.find("A"), nullptr);
    EXPECT_EQ(*(*meta)->index.find("A"), "a.sysml");
    auto both = project.read_project();
    ASSERT_TRUE(both.has_value()) << both.error().message();
    EXPECT_EQ(both->first, *info);
    EXPECT_EQ(both->second, *meta);
    const auto [third_info, third_meta] = asked_since();
    EXPECT_EQ(third_info, 1);
    EXPECT_GE(third_meta, 1);
    EXPECT_LE(first_meta + second_meta + third_meta, 3);

    // A stored pair is never fetched again, whatever the server says now.
    std::filesystem::remove(served(".meta.json"));
    EXPECT_TRUE(project.read_info().has_value());
    EXPECT_EQ(asked_since().first, 0);
}

TEST_F(IndexEntryTest, SourcesComeFromTheArchiveDownloadedOnceAndCheckedAgainstTheEntry) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string dir = sample_project_copy();
    const std::string kpar = publish(dir);
    test_support::HttpFixture server({test_support::HttpFixture::files_route(root.path())});
    const project::BlockingProjectReader blocking(
        project_under(server.url("/"), version_entry(kpar.size(), platform::crypto::sha256_hex(kpar))),
        project::make_runtime());

    auto source = blocking.inner().read_source("Collections.kerml");
    ASSERT_TRUE(source.has_value()) << source.error().message();
    EXPECT_EQ(source->read_to_end().value(), read_file(platform::fs::join(dir, "Collections.kerml")));

    // Every source is read through the archive, and the result is the directory's own.
    auto from_index = blocking.checksum_canonical_hex();
    ASSERT_TRUE(from_index.has_value()) << from_index.error().message();
    auto from_dir = project::LocalSrcProject::at(dir).checksum_canonical_hex();
    ASSERT_TRUE(from_dir.has_value()) << from_dir.error().message();
    ASSERT_TRUE(from_dir->has_value());
    EXPECT_EQ(*from_index, *from_dir);

    // The archive first, then the entry's two files, asked for together and so in either order.
    const std::string version = "/" + std::string(kVersionDir) + "/";
    std::vector<std::string> paths = server.request_paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), version + "project.kpar");
    std::sort(paths.begin() + 1, paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{version + "project.kpar", version + ".meta.json", version + ".project.json"}));
}

TEST_F(IndexEntryTest, AnArchiveThatIsNotTheEntrysIsRefused) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    const std::string kpar = publish(sample_project_copy());
    const std::string digest = platform::crypto::sha256_hex(kpar);
    std::string altered = kpar;
    altered[altered.size() / 2] ^= 1;
    test_support::HttpFixture server({test_support::HttpFixture::files_route(root.path())});
    const std::string url = server.url("/" + std::string(kVersionDir) + "/project.kpar");
    const std::string n = std::to_string(kpar.size());
    const std::size_t temp_dirs = tmp.leftovers();

    struct Case {
        std::optional<std::string> served;
        std::string message;
    };
    const Case cases[] = {
        {kpar + "x", "kpar at `" + url + "` has size " + std::to_string(kpar.size() + 1) +
                         " bytes but the expected size was " + n + " bytes"},
        // The server announces the length, which is checked before anything is written.
        {"", "kpar at `" + url + "` has size 0 bytes but the expected size was " + n + " bytes"},
        {altered, "kpar at `" + url + "` has sha256 `" + platform::crypto::sha256_hex(altered) +
                      "` but the expected digest was `" + digest + "`"},
        {std::nullopt, "HTTP request to `" + url + "` returned status 404 Not Found"},
    };
    for (const auto& c : cases) {
        if (c.served)
            write_file(served(""), "project.kpar", *c.served);
        else
            std::filesystem::remove(served("project.kpar"));
        const auto project = project_under(server.url("/"), version_entry(kpar.size(), digest));
        auto source = project.read_source("Collections.kerml");
        ASSERT_FALSE(source.has_value()) << c.message;
        EXPECT_TRUE(std::holds_alternative<IndexEntryError::Downloaded>(source.error().variant()));
        EXPECT_EQ(source.error().message(), c.message);
    }
    EXPECT_EQ(tmp.leftovers(), temp_dirs); // a refused download leaves nothing behind

    // Without an announced length an empty body is an empty archive, not a wrong size.
    auto scripted = std::make_shared<project_test::ScriptedFetcher>(std::vector<project_test::ScriptedResponse>{{200}});
    const auto empty = project_under("http://127.0.0.1:1/", version_entry(kpar.size(), digest), scripted);
    auto source = empty.read_source("Collections.kerml");
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error().message(),
              "kpar at `http://127.0.0.1:1/" + std::string(kVersionDir) + "/project.kpar` is an empty file");
}

} // namespace
} // namespace bundra::index
