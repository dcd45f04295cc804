/*
 * Building an `EnvDir` writes the manifest and the entries' directories to disk; a test then calls
 * `open` to load them, runs an operation and compares `path` and `manifest_text` with what it
 * expects. Each `open` loads from disk again, so it also shows what an operation has written. A
 * `LogCapture` must exist before the operation whose records are wanted.
 */
#pragma once

// A real environment directory in a private temporary directory, and the log of what the
// environment operations report.

#include "core/env/env_manifest.hpp"
#include "core/env/env_toml_writer.hpp"
#include "core/env/local_directory_env.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace bundra::env::testing {

using project_test::read_file;
using project_test::write_file;

inline EnvProject env_entry(std::string name, std::string version, std::string path,
                            std::vector<std::string> identifiers = {}) {
    EnvProject entry;
    entry.name = std::move(name);
    entry.version = std::move(version);
    entry.path = std::move(path);
    entry.identifiers = std::move(identifiers);
    return entry;
}

// `base/.bundra` holding `env.toml` for `entries`, and for every non-editable entry a directory
// with one file in it.
class EnvDir {
public:
    explicit EnvDir(std::vector<EnvProject> entries = {}) {
        // Links in the temporary path are resolved first, so paths built from `base` are real
        // ones.
        base_ = platform::fs::fs_canonicalize(temp_.path()).value();
        root_ = platform::fs::join(base_, ".bundra");
        EnvManifest manifest = new_env_manifest();
        manifest.project = std::move(entries);
        for (const EnvProject& entry : manifest.project)
            if (!entry.editable) write_file(platform::fs::join(root_, entry.path), "a.sysml", "package A;");
        // Without entries this write is what brings `.bundra` into being, and there is no `lib`
        // yet.
        write_file(root_, "env.toml", write_env_toml(manifest));
    }

    const std::string& base() const { return base_; }
    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const { return platform::fs::join(root_, relative); }
    std::string manifest_text() const { return read_file(path("env.toml")); }

    LocalDirectoryEnvironment open() const {
        auto env = open_local_env(root_);
        EXPECT_TRUE(env.has_value()) << (env ? "" : platform::format_error_chain(env.error()));
        // A fatal assertion cannot be used in a function that returns a value, so after a failed
        // open the test goes on with an empty environment.
        return env.value_or(LocalDirectoryEnvironment{});
    }

private:
    platform::fs::TempDir temp_ = platform::fs::TempDir::create().value();
    std::string base_;
    std::string root_;
};

// `lstat` does not follow links, so a dangling link exists. Any failure of the call counts as
// absence.
inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Collects every record while it lives.
class LogCapture {
public:
    LogCapture()
        : logger_(std::make_shared<platform::log::CaptureLogger>()),
          scope_(logger_, platform::log::LevelFilter::Trace) {}

    // "LEVEL target: message" per record.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& e : logger_->entries())
            out.push_back(std::string(platform::log::level_name(e.level)) + " " + e.target + ": " + e.message);
        return out;
    }

private:
    // Must stay before `scope_`, which is built from it: members are initialised in the order of
    // their declaration.
    std::shared_ptr<platform::log::CaptureLogger> logger_;
    platform::log::ScopedLoggerForTesting scope_;
};

} // namespace bundra::env::testing
