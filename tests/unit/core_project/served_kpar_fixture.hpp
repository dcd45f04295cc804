#pragma once

// The bytes of a real `.kpar` (made by `zip` from a project below `pkg/`) for the tests that
// serve an archive, with a private TMPDIR to count what downloads leave behind.

#include "project_test_support.hpp"

#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace project_test {

inline constexpr std::string_view served_kpar_url = "http://127.0.0.1:1/p/project.kpar";

class ServedKparTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    ScopedTmpdir tmp;
    std::string kpar_bytes;
    std::string kpar_digest;

    void SetUp() override {
        const std::string src = platform::fs::join(work.path(), "src");
        write_project(platform::fs::join(src, "pkg"));
        const std::string archive = platform::fs::join(work.path(), "project.kpar");
        run({"zip", "-q", "-r", archive, "pkg"}, src);
        kpar_bytes = read_file(archive);
        kpar_digest = platform::crypto::sha256_hex(kpar_bytes);
    }

    // The archive in chunks of at most 100 bytes.
    std::vector<std::string> kpar_chunks() const {
        std::vector<std::string> chunks;
        for (std::size_t at = 0; at < kpar_bytes.size(); at += 100)
            chunks.push_back(kpar_bytes.substr(at, 100));
        return chunks;
    }
};

} // namespace project_test
