#pragma once

// What the copy tests share: a project on disk with every kind of file a copy handles, reading a
// copied tree back, and capturing log records.

#include "tests/unit/core_project/project_test_support.hpp"

#include "platform/crypto/sha256.hpp"
#include "platform/log/capture_logger.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace env_test {

using namespace project_test;

// The log target of the helpers that clear directories.
inline constexpr std::string_view clear_target = "bundra_core::env::local_directory::utils";

// Named twice in `index` and once in `checksum`; the binary file is longer than one buffer.
inline constexpr std::string_view copy_info_json =
    R"({"name":"demo","publisher":"acme","version":"1.0.0","license":"MIT OR Apache-2.0","usage":[]})";
inline constexpr std::string_view copy_meta_json =
    R"({"index":{"A":"src/a.sysml","B":"src/a.sysml"},"created":"2024-01-01T00:00:00Z",)"
    R"("checksum":{"src/a.sysml":{"value":"x","algorithm":"MD5"},"data/deep/b.bin":{"value":"y","algorithm":"MD5"}}})";

// The project of `copy_info_json` and `copy_meta_json` with its sources, `README.md`, one of its
// two licence texts, and a file its metadata does not name.
inline void write_copy_project(const std::string& dir) {
    write_file(dir, ".project.json", copy_info_json);
    write_file(dir, ".meta.json", copy_meta_json);
    write_file(dir, "src/a.sysml", source_text);
    write_file(dir, "data/deep/b.bin", binary_bytes());
    write_file(dir, "README.md", "# demo\n");
    write_file(dir, "LICENSES/MIT.txt", "MIT licence text\n");
    write_file(dir, "unlisted.txt", "not named by the metadata\n");
}

// A file's bytes as a tree lists them: short ones as they are, long ones by their digest, so
// that a failing comparison stays readable.
inline std::string shown(const std::string& bytes) {
    return bytes.size() <= 1000 ? bytes : "sha256:" + platform::crypto::sha256_hex(bytes);
}

// Every regular file below `dir` by its relative path.
inline std::map<std::string, std::string> tree_of(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file())
            files.emplace(std::filesystem::relative(entry.path(), dir).string(),
                          shown(read_file(entry.path().string())));
    }
    return files;
}

// Records of every target while the guard lives, at debug level and above.
class CapturedLog {
public:
    std::vector<platform::log::CaptureLogger::Entry> entries() const { return logger_->entries(); }
    // The messages of one target at one level.
    std::vector<std::string> messages(platform::log::Level level, std::string_view target) const {
        std::vector<std::string> out;
        for (const auto& entry : logger_->entries()) {
            if (entry.level == level && entry.target == target) out.push_back(entry.message);
        }
        return out;
    }

private:
    std::shared_ptr<platform::log::CaptureLogger> logger_ = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope_{logger_, platform::log::LevelFilter::Debug};
};

} // namespace env_test
