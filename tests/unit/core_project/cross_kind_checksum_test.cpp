/*
 * Builds one project directory on disk and presents the same content through seven project kinds:
 * source directory, archive file, both of these over HTTP, index entry, git repository and
 * in-memory project. The canonical checksum of each kind must equal the value a separate Python
 * program computes from the directory, while the stored checksum depends on whether an archive
 * backs the kind. Setup order matters: the directory is complete before it is hashed, zipped,
 * copied and served, and the request log is read after all kinds have answered.
 */
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/git_project.hpp"
#include "core/project/index_kpar_project.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"
#include "core/project/memory_project.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "core/project/remote_src_project.hpp"

#include "independent_checksum.hpp"
#include "project_test_support.hpp"
#include "tests/support/http_fixture.hpp"

#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace bundra::project {
namespace {

using namespace project_test;
namespace fs = platform::fs;

// Records written the way people write them (field order, whitespace, escapes) so that only a
// correct canonical form agrees: non-ASCII text and every escape the compact writer must redo,
// fields to reorder or leave out, and checksum entries to keep, lower or recompute.
constexpr std::string_view kInfo = R"({
  "usage": [{"versionConstraint": ">=2.0", "resource": "https://example.org/b\u00e4se"}],
  "version": "1.0.0",
  "topic": [],
  "name": "d\u00e9mo \u2013 \ud83d\ude00",
  "website": "https:\/\/example.org\/d\u00e9mo",
  "description": "\"quoted\" \\ tab\tline\nfeed\f\u0001\u001f\u007f end",
  "maintainer": ["Zo\u00eb <zoe@example.org>"],
  "publisher": "acme"
})";
// Two `value` entries of `0` spell the algorithm `sha256` and `SHA-256`, not exactly `SHA256`, so
// like the MD5 entry they are recomputed from the files. `src/gone.sysml` is spelled exactly, so
// its value is kept and only lowercased, and the file need not exist.
constexpr std::string_view kMeta = R"({
  "created": "2024-05-06T07:08:09.123456Z",
  "metamodel": "https://www.omg.org/spec/SysML/20230201",
  "index": {"Z\u00e4hler": "src/a.sysml", "Bin": "src/data.bin"},
  "includesDerived": false,
  "checksum": {
    "src/b.sysml": {"algorithm": "MD5", "value": "d41d8cd98f00b204e9800998ecf8427e"},
    "src/a.sysml": {"value": "0", "algorithm": "sha256"},
    "src/data.bin": {"value": "0", "algorithm": "SHA-256"},
    "src/gone.sysml": {"value": "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789", "algorithm": "SHA256"}
  }
}
)";

// A checksum result as text, so that every kind's answer compares in one table.
template <class T, class E>
std::string shown(const std::expected<std::optional<T>, E>& result) {
    // A failure or an absent checksum becomes text that no digest can equal, so a kind that fails
    // shows its message in the table instead of ending the test.
    if (!result) return "error: " + result.error().message();
    if (!*result) return "<none>";
    // The form goes in front of the hex, so the same digest stored in the other form still
    // compares unequal.
    if constexpr (std::is_same_v<T, StoredChecksum>)
        return ((*result)->form == StoredChecksum::Form::Kpar ? "kpar " : "project ") + (*result)->hex;
    else
        return **result;
}

TEST(CrossKindChecksum, EveryKindAgreesWithAnIndependentComputation) {
    const fs::TempDir work = fs::TempDir::create().value();
    const std::string served = fs::join(work.path(), "served");
    const std::string dir = fs::join(served, "p");
    // Written to disk here and handed to the memory project later, so both hold the same bytes.
    // Non-ASCII text, a CRLF line end and binary content would expose a text conversion on the
    // way.
    const std::map<std::string, std::string> sources = {
        {"src/a.sysml", "package Z\xc3\xa4hler;\n"}, {"src/b.sysml", "part b;\r\n"}, {"src/data.bin", binary_bytes()}};
    write_file(dir, ".project.json", kInfo);
    write_file(dir, ".meta.json", kMeta);
    for (const auto& [path, bytes] : sources)
        write_file(dir, path, bytes);

    const std::string independent = independent_canonical_checksum(dir);
    // Stops here if the Python program printed anything but 64 characters, since every row is
    // compared with this text.
    ASSERT_EQ(independent.size(), 64u);

    const std::string kpar = fs::join(served, "p.kpar");
    // Run in the parent directory, so members are named `p/...` and the project root is not the
    // top of the archive.
    run({"zip", "-q", "-r", kpar, "p"}, served);
    const std::string kpar_bytes = read_file(kpar);
    const std::string kpar_digest = platform::crypto::sha256_hex(kpar_bytes);

    const std::string tree = fs::join(work.path(), "tree");
    // Git gets its own copy, so making a repository of it cannot change `dir`, which is served and
    // read.
    std::filesystem::copy(dir, tree, std::filesystem::copy_options::recursive);
    const std::string git_url = bare_repository_of(tree, fs::join(work.path(), "p.git"));

    test_support::HttpFixture server({test_support::HttpFixture::files_route(served)});
    auto fetcher = std::make_shared<ClientFetcher>(platform::http::build_http_client().value());

    const auto local = LocalSrcProject::at(dir);
    const LocalKparProject local_kpar(kpar);
    const RemoteSrcProject remote_src(platform::url::Url::parse(server.url("/p/")).value(), fetcher);
    const auto remote_kpar = remote_kpar_project_from_url(server.url("/p.kpar"), fetcher, std::nullopt).value();
    // Declares the size and digest of the very bytes being served, so both checks have to pass.
    const auto index_kpar =
        index_kpar_project_from_url(server.url("/p.kpar"), fetcher, kpar_bytes.size(), kpar_digest).value();
    const auto git = git_project_new(git_url).value();
    MemoryProject memory;
    memory.info = model::decode_project_info(kInfo).value();
    memory.meta = model::decode_project_metadata(kMeta).value();
    memory.files = sources;

    struct Row {
        const char* kind;
        std::string canonical;
        std::string stored;
        std::string expected_stored;
    };
    const std::string as_project = "project " + independent;
    const std::string as_kpar = "kpar " + kpar_digest;
    // Each checksum is asked for while this table is built, so the request counts below cover all
    // of them.
    const std::vector<Row> rows = {
        {"local source", shown(local.checksum_canonical_hex()), shown(local.stored_checksum_hex()), as_project},
        {"local archive", shown(local_kpar.checksum_canonical_hex()), shown(local_kpar.stored_checksum_hex()), as_kpar},
        {"remote source", shown(canonical_checksum_async(remote_src)), shown(remote_src.stored_checksum_hex()),
         as_project},
        {"remote archive", shown(canonical_checksum_async(remote_kpar)), shown(remote_kpar.stored_checksum_hex()),
         as_kpar},
        {"index archive", shown(canonical_checksum_async(index_kpar)), shown(index_kpar.stored_checksum_hex()),
         as_kpar},
        {"git", shown(git.checksum_canonical_hex()), shown(git.stored_checksum_hex()), as_project},
        {"memory", shown(memory.checksum_canonical_hex()), shown(memory.stored_checksum_hex()), as_project},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.canonical, independent) << row.kind;
        EXPECT_EQ(row.stored, row.expected_stored) << row.kind;
    }

    // Each archive project downloaded once, whatever it was asked; the trusted entry's file,
    // which does not exist, was never requested.
    const auto requests = server.request_paths();
    // Two projects use this URL and each was asked for two checksums: a download per question
    // would give 4.
    EXPECT_EQ(std::ranges::count(requests, "/p.kpar"), 2);
    EXPECT_EQ(std::ranges::count(requests, "/p/src/gone.sysml"), 0);
}

} // namespace
} // namespace bundra::project
