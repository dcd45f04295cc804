#pragma once

// Small helpers shared by the storage-kind tests: files, real zip archives, git repositories and
// a private temporary directory for everything a test creates.

#include "platform/error/error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/process/subprocess.hpp"
#include "platform/zip/zip_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace project_test {

inline const char* test_python() { return quarve_test_python(); }

inline std::string write_file(const std::string& dir, const std::string& relative, std::string_view bytes) {
    const std::string path = platform::fs::join(dir, relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(platform::fs::fs_write(path, bytes).has_value()) << path;
    return path;
}

inline std::string read_file(const std::string& path) {
    auto bytes = platform::fs::fs_read(path);
    EXPECT_TRUE(bytes.has_value()) << path;
    return bytes.value_or("");
}

// Stands in for the cause an archive path that cannot be made relative carries.
struct RelativizeFailure final : platform::Error {
    std::string message() const override { return "unable to relativize path `/a/x.kpar` with respect to `b`"; }
};

// Every byte of an opened file.
inline std::string read_all(platform::fs::File file) {
    auto bytes = file.read_to_end();
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

// Runs a program and expects it to succeed; gives its standard output.
inline std::string run(const std::vector<std::string>& argv, const std::string& cwd = {}) {
    platform::process::ProcessOptions options;
    if (!cwd.empty()) options.working_dir = cwd;
    options.env = {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}};
    auto out = platform::process::run_process(argv, options);
    EXPECT_TRUE(out.has_value());
    if (!out) return {};
    EXPECT_EQ(out->exit_code, 0) << argv.front() << ": " << out->err;
    return out->out;
}

// An archive with entries of any name, in the given order.
inline void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    auto writer = platform::zip::ZipWriter::create(path);
    ASSERT_TRUE(writer.has_value());
    for (const auto& [name, bytes] : entries) {
        ASSERT_TRUE(writer->start_entry(name, {}).has_value());
        ASSERT_TRUE(writer->write(bytes).has_value());
    }
    ASSERT_TRUE(writer->finish().has_value());
}

// Commits everything in `tree` (made a work tree if it is none yet) and clones it into the bare
// repository `bare`; gives the bare repository's file URL.
inline std::string bare_repository_of(const std::string& tree, const std::string& bare) {
    run({"git", "init", "-q", tree});
    run({"git", "add", "-A"}, tree);
    run({"git", "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "init"}, tree);
    run({"git", "clone", "-q", "--bare", tree, bare});
    return "file://" + bare;
}

// Number of entries directly in `dir`.
inline std::size_t entry_count(const std::string& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++count;
    return count;
}

// Points TMPDIR at a private directory for the test's lifetime, so that temporary directories
// the code under test leaves behind can be counted.
class ScopedTmpdir {
public:
    ScopedTmpdir() : dir_(platform::fs::TempDir::create().value()) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (old_.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", old_.c_str(), 1);
    }
    const std::string& path() const { return dir_.path(); }
    std::size_t leftovers() const { return entry_count(dir_.path()); }

private:
    platform::fs::TempDir dir_;
    std::string old_;
};

inline constexpr std::string_view info_json = R"({"name":"demo","publisher":"acme","version":"1.0.0","usage":[]})";
inline constexpr std::string_view meta_json =
    R"({"index":{"A":"src/a.sysml"},"created":"2024-01-01T00:00:00Z","checksum":{"src/a.sysml":{"value":"x","algorithm":"MD5"}}})";
inline constexpr std::string_view source_text = "package A;\n";

// Bytes of every value, repeating every 1000 bytes: longer than one read buffer, and compressible.
inline std::string binary_bytes() {
    std::string bytes(20000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i % 1000) * 131 % 256);
    return bytes;
}

// A project directory with both files and one source.
inline void write_project(const std::string& dir) {
    write_file(dir, ".project.json", info_json);
    write_file(dir, ".meta.json", meta_json);
    write_file(dir, "src/a.sysml", source_text);
}

} // namespace project_test
