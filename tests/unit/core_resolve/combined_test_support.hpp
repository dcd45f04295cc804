#pragma once

// What the tests of the combined resolver share: projects written as directories, a local
// environment holding copies installed by the environment's own install, a package index served
// over loopback HTTP, and the Debug records of the resolvers.

#include "core/env/env_install.hpp"
#include "core/env/local_env_create.hpp"
#include "core/resolve/resolved_project.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/log/capture_logger.hpp"

#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace resolve_test {

using project_test::read_file;
using project_test::write_file;

inline constexpr std::string_view demo_iri = "pkg:bundra/acme/demo";

// The project "demo" of "acme" in `dir`, in `version`, with one source holding `source`; its
// metadata records the source's checksum under `algorithm` ("SHA256" with the true digest in
// `digest_case`, or any other algorithm with a value nobody trusts), or none when empty.
inline std::string write_demo(const std::string& dir, std::string_view version, std::string_view source,
                              std::string_view algorithm = "", bool upper_digest = false) {
    write_file(dir, ".project.json",
               fmt::format(R"({{"name":"demo","publisher":"acme","version":"{}","usage":[]}})", version));
    std::string checksum;
    if (!algorithm.empty()) {
        std::string value = algorithm == "SHA256" ? platform::crypto::sha256_hex(source) : "0";
        if (upper_digest)
            for (char& c : value)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        checksum = fmt::format(R"(,"checksum":{{"src/a.sysml":{{"value":"{}","algorithm":"{}"}}}})", value, algorithm);
    }
    write_file(dir, ".meta.json",
               fmt::format(R"({{"index":{{"A":"src/a.sysml"}},"created":"2024-01-01T00:00:00Z"{}}})", checksum));
    write_file(dir, "src/a.sysml", source);
    return dir;
}

// A local environment in `base/.bundra`, with copies installed the way `env install` does.
class InstalledEnv {
public:
    explicit InstalledEnv(std::string base) : env_(bundra::env::create_local_env(base + "/.bundra").value()) {}

    // Installs the project in `dir` under `iri` in `version`, beside what is there.
    void install(const std::string& dir, std::string_view version, std::string iri = std::string(demo_iri)) {
        auto installed = bundra::env::env_install_project({std::move(iri), version, std::nullopt, false, true},
                                                          bundra::project::LocalSrcProject::at(dir), env_);
        ASSERT_TRUE(installed.has_value()) << platform::format_error_chain(installed.error());
    }

    // Puts the files of `dir` over those of installed entry `entry`: so a test lists two copies of
    // one version, as a manifest written by hand can (an install joins them into one entry).
    void replace_files(std::size_t entry, const std::string& dir) {
        std::filesystem::copy(dir, lib(entry),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    // Lists installed entry `entry` under `version` in the manifest: with `replace_files`, two
    // entries of one version, each its own copy, as `env.toml` can hold them.
    void list_as(std::size_t entry, std::string version) {
        env_.manifest.project.at(entry).version = std::move(version);
    }
    // The directory of installed entry `entry`.
    std::string lib(std::size_t entry) const { return env_.root + "/" + env_.manifest.project.at(entry).path; }

    const bundra::env::LocalDirectoryEnvironment& env() const { return env_; }
    bundra::env::LocalDirectoryEnvironment& env() { return env_; }

private:
    bundra::env::LocalDirectoryEnvironment env_;
};

// A package index served from a directory: every version of a project has its `versions.json`
// entry, both project files and a real archive.
class ServedIndex {
public:
    ServedIndex() : server_({test_support::HttpFixture::files_route(root_.path())}) {}

    // Publishes the project in `dir` under `acme/demo` in `version`; `versions` lists all the
    // versions of the project, highest first, once the last one is published.
    void publish(const std::string& dir, const std::string& version) {
        const std::string version_dir = platform::fs::join(root_.path(), "acme/demo/" + version);
        write_file(version_dir, ".project.json", read_file(platform::fs::join(dir, ".project.json")));
        write_file(version_dir, ".meta.json", read_file(platform::fs::join(dir, ".meta.json")));
        const std::string kpar = platform::fs::join(version_dir, "project.kpar");
        project_test::run({"zip", "-q", "-r", kpar, "."}, dir);
        const std::string bytes = read_file(kpar);
        entries_.insert(entries_.begin(),
                        fmt::format(R"({{"version": "{}", "usage": [], "kpar_size": {}, "kpar_digest": "sha256:{}", )"
                                    R"("status": "available"}})",
                                    version, bytes.size(), platform::crypto::sha256_hex(bytes)));
        write_file(root_.path(), "acme/demo/versions.json",
                   fmt::format(R"({{"versions": [{}]}})", fmt::join(entries_, ", ")));
    }
    void serve(const std::string& relative, std::string_view bytes) const { write_file(root_.path(), relative, bytes); }

    std::string url() const { return server_.url("/"); }
    std::vector<std::string> requests() const { return server_.request_paths(); }

private:
    platform::fs::TempDir root_ = platform::fs::TempDir::create().value();
    test_support::HttpFixture server_;
    std::vector<std::string> entries_;
};

// The records of the resolvers at `target`, at every level.
class ResolverLog {
public:
    explicit ResolverLog(platform::log::LevelFilter filter = platform::log::LevelFilter::Debug)
        : scope_(logger_, filter) {}

    std::vector<std::string> at(std::string_view target) const {
        std::vector<std::string> out;
        for (const auto& entry : logger_->entries())
            if (entry.target == target) out.push_back(entry.message);
        return out;
    }
    std::size_t total() const { return logger_->entries().size(); }

private:
    std::shared_ptr<platform::log::CaptureLogger> logger_ = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope_;
};

// A resolved project as its kind's name and the directory or URL it reads from.
inline std::string kind_text(const bundra::resolve::ResolvedProject& project) {
    using namespace bundra::resolve;
    return std::visit(
        []<class K>(const K& kind) -> std::string {
            if constexpr (std::is_same_v<K, ResolvedProject::FileProject>)
                return "FileProject";
            else if constexpr (std::is_same_v<K, ResolvedProject::RemoteProject>)
                return "RemoteProject";
            else if constexpr (std::is_same_v<K, ResolvedProject::IndexProject>)
                return "IndexProject " + kind.project.read_version().value().value_or("?");
            else if constexpr (std::is_same_v<K, ResolvedProject::CachedRemoteProject>)
                return "CachedRemoteProject " + kind.local.project_path;
            else if constexpr (std::is_same_v<K, ResolvedProject::CachedIndexProject>)
                return "CachedIndexProject " + kind.index.read_version().value().value_or("?") + " " +
                       kind.local.project_path;
            else
                return "DanglingLocalProject " + kind.project.project_path;
        },
        project.kind());
}

} // namespace resolve_test
