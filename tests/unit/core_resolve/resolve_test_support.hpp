#pragma once

// What the tests of resolved and HTTP projects share: one project served over loopback HTTP both
// as a source tree (`/p/`) and as a real `.kpar` (`/project.kpar`), the same project as a local
// directory, and a bare git repository holding it.

#include "core/project/client_fetcher.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/resolve/http_project.hpp"

#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace resolve_test {

using namespace project_test;
using bundra::project::RemoteFetcher;

inline std::shared_ptr<const RemoteFetcher> loopback_fetcher() {
    return std::make_shared<bundra::project::ClientFetcher>(platform::http::build_http_client().value());
}

// A port on which nothing listens.
inline constexpr std::string_view unreachable_root = "http://127.0.0.1:1/";
inline constexpr std::string_view unreachable_base = "http://127.0.0.1:1/p/";

inline bundra::project::RemoteSrcProject remote_src_at(std::string_view url) {
    return bundra::project::RemoteSrcProject(platform::url::Url::parse(url).value(), loopback_fetcher());
}

inline bundra::project::RemoteKparProject remote_kpar_at(std::string_view url) {
    return bundra::project::remote_kpar_project_from_url(url, loopback_fetcher(), std::nullopt).value();
}

// Every byte a source reader yields, through a small buffer.
template <class Reader>
std::string read_all(Reader reader) {
    std::string bytes;
    std::array<char, 5> buffer;
    for (;;) {
        auto count = reader.read(buffer);
        EXPECT_TRUE(count.has_value());
        if (!count || *count == 0) return bytes;
        bytes.append(buffer.data(), *count);
    }
}

class ServedProjectTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    ScopedTmpdir tmp;
    std::string served = platform::fs::join(work.path(), "srv");
    std::string project_dir = platform::fs::join(served, "p");
    std::string kpar_path = platform::fs::join(served, "project.kpar");
    std::string kpar_digest;
    std::unique_ptr<test_support::HttpFixture> server;

    void SetUp() override {
        write_project(project_dir);
        run({"zip", "-q", "-r", kpar_path, "."}, project_dir);
        kpar_digest = platform::crypto::sha256_hex(read_file(kpar_path));
        server = std::make_unique<test_support::HttpFixture>(
            std::vector{test_support::HttpFixture::files_route(served)});
    }

    std::string src_url() const { return server->url("/p/"); }
    std::string kpar_url() const { return server->url("/project.kpar"); }

    // A bare repository holding the project.
    std::string git_repository() const {
        const std::string tree = platform::fs::join(work.path(), "repo-tree");
        write_project(tree);
        return bare_repository_of(tree, platform::fs::join(work.path(), "repo.git"));
    }
};

} // namespace resolve_test
