#pragma once

// A project root with projects of every local kind and a served directory for the remote
// ones, a lock naming them, and a real environment to sync them into.

#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_env/install_test_support.hpp"

#include "core/env/local_env_create.hpp"
#include "core/operations/sync/run_sync.hpp"
#include "core/operations/sync/sync_env_to_lock.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/http/client.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <string>
#include <variant>

namespace bundra::operations::sync_test {

using env::install_test::read_file;
using env::install_test::write_file;
using platform::fs::join;

// The project `name` of "acme" in `dir`, one source `src/{name}.sysml`.
inline std::string write_named(const std::string& dir, std::string_view name, std::string_view version = "1.0.0") {
    write_file(dir, ".project.json",
               fmt::format(R"({{"name":"{}","publisher":"acme","version":"{}","usage":[]}})", name, version));
    write_file(dir, ".meta.json",
               fmt::format(R"({{"index":{{"A":"src/{}.sysml"}},"created":"2024-01-01T00:00:00Z"}})", name));
    write_file(dir, fmt::format("src/{}.sysml", name), fmt::format("package {};\n", name));
    return dir;
}

inline std::string src_checksum_of(const std::string& dir) {
    return project::LocalSrcProject::at(dir).stored_checksum_hex().value().value().hex;
}

inline lock::Project locked(std::string name, std::vector<lock::Source> sources,
                            std::vector<std::string> identifiers = {}) {
    lock::Project p;
    p.publisher = "acme";
    p.name = name;
    p.version = "1.0.0";
    p.identifiers = identifiers.empty() ? std::vector<std::string>{"urn:acme:" + name} : std::move(identifiers);
    p.sources = std::move(sources);
    return p;
}

// "succeeded", or the error chain of the failure.
template <class E>
std::string chain_of(const std::expected<void, E>& result) {
    return result ? "succeeded" : platform::format_error_chain(result.error());
}
inline std::string chain_of(const std::expected<void, SyncRunError>& result) {
    if (result) return "succeeded";
    return std::visit([](const auto& e) { return platform::format_error_chain(e); }, result.error());
}

// Under `root`: `deps/local` (a source directory), `archives/packed.kpar` (a zip of `packed`),
// `served/remote.kpar` (a zip of `remote`, served on loopback) and `editable` (the user's own).
class SyncWorld {
public:
    platform::fs::TempDir temp = platform::fs::TempDir::create().value();
    std::string root = platform::fs::fs_canonicalize(temp.path()).value();
    std::string local = write_named(join(root, "deps/local"), "local");
    std::string packed_dir = write_named(join(root, "build/packed"), "packed");
    std::string archive = join(root, "archives/packed.kpar");
    std::string served = join(root, "served");
    std::string remote_dir = write_named(join(root, "build/remote"), "remote");
    std::string remote_archive = join(served, "remote.kpar");
    std::string editable = write_named(join(root, "editable"), "editable");

    SyncWorld() {
        std::filesystem::create_directories(join(root, "archives"));
        std::filesystem::create_directories(served);
        env::install_test::zip_dir(packed_dir, archive);
        env::install_test::zip_dir(remote_dir, remote_archive);
    }

    static std::string digest(const std::string& file) { return platform::crypto::sha256_hex(read_file(file)); }
    static std::uint64_t size(const std::string& file) { return std::filesystem::file_size(file); }

    // One project of each kind, in this order: source directory, local archive, remote
    // archive, editable.
    lock::Lock lock_of(const test_support::HttpFixture& server) const {
        lock::Lock lock = lock::new_lock();
        lock.projects = {
            locked("local", {lock::Source{lock::Source::LocalSrc{"deps/local", src_checksum_of(local)}}}),
            locked("packed",
                   {lock::Source{lock::Source::LocalKpar{"archives/packed.kpar", size(archive), digest(archive)}}}),
            locked("remote", {lock::Source{lock::Source::RemoteKpar{server.url("/remote.kpar"), size(remote_archive),
                                                                    digest(remote_archive)}}}),
            locked("editable", {lock::Source{lock::Source::Editable{"editable"}}}),
        };
        return lock;
    }

    static std::shared_ptr<const project::RemoteFetcher> fetcher() {
        return std::make_shared<project::ClientFetcher>(platform::http::build_http_client().value());
    }

    SyncStorages storages() const { return sync_storages_over(root, fetcher(), project::make_runtime()); }
};

// A fresh environment beside a `SyncWorld` whose archive is served on loopback, and one sync of
// its lock into it.
class SyncWorldTest : public ::testing::Test {
protected:
    SyncWorld world;
    test_support::HttpFixture server{{test_support::HttpFixture::files_route(world.served)}};
    lock::Lock lock = world.lock_of(server);
    std::string env_dir = join(world.root, ".bundra");
    env::LocalDirectoryEnvironment env = env::create_local_env(env_dir).value();

    std::string manifest() const { return read_file(join(env_dir, "env.toml")); }
    std::expected<void, SyncRunError> run(SyncOutcome& outcome) {
        auto report = run_sync({lock, world.root, nullptr, {.no_prune = false}},
                               {env, {SyncWorld::fetcher(), project::make_runtime()}, {}});
        outcome = std::move(report.outcome);
        return std::move(report.result);
    }
};

} // namespace bundra::operations::sync_test
