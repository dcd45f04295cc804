#include "platform/http/curl_tls_library.hpp"
#include "platform/http/trust_files.hpp"

#include "platform/fs/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::http::detail {
namespace {

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void make_fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

TEST(TrustFiles, HashedNamesAreThoseOfAHashedCertificateDirectory) {
    const struct {
        const char* name;
        bool hashed;
    } cases[] = {
        {"5ed36f99.0", true},    {"5ED36F99.12", true}, {"5ed36f99.r0", true},  {"5ed36f99.", false},
        {"5ed36f99.r", false},   {"5ed36f9.0", false},  {"5ed36f99a.0", false}, {"5ed36g99.0", false},
        {"5ed36f99.0.pem", false}, {"ca.pem", false},   {"5ed36f99.x0", false}, {"", false},
    };
    for (const auto& [name, hashed] : cases)
        EXPECT_EQ(is_hashed_trust_name(name), hashed) << name;
}

// What was passed over, as "path: why".
struct Skips {
    std::vector<std::string> told;
    TrustFileSkipped callback() {
        return [this](std::string_view path, std::string_view why) { told.push_back(fmt::format("{}: {}", path, why)); };
    }
};

// A pipe without a writer would hold an ordinary open (and a read) until Ctrl-C and past it: it is
// passed over unopened for reading, as are a directory, a device and a name that leads nowhere.
// Those that are there but no regular file, or too large, are told; a name that leads nowhere is not.
TEST(TrustFiles, OnlyARegularFileIsRead) {
    const auto dir = fs::TempDir::create().value();
    const std::string file = dir.path() + "/bundle.pem";
    const std::string fifo = dir.path() + "/fifo.pem";
    const std::string large = dir.path() + "/large.pem";
    write_file(file, "certificates");
    make_fifo(fifo);
    write_file(large, "");
    ASSERT_EQ(::truncate(large.c_str(), 16 * 1024 * 1024 + 1), 0);
    ASSERT_EQ(::symlink("bundle.pem", (dir.path() + "/link.pem").c_str()), 0);
    ASSERT_EQ(::symlink("fifo.pem", (dir.path() + "/fifo-link.pem").c_str()), 0);
    const struct {
        std::string path;
        std::optional<std::string> read;
        std::optional<std::string> why;
    } cases[] = {
        {file, "certificates", std::nullopt},
        {dir.path() + "/link.pem", "certificates", std::nullopt},
        {fifo, std::nullopt, "it is a named pipe, not a regular file"},
        {dir.path() + "/fifo-link.pem", std::nullopt, "it is a named pipe, not a regular file"},
        {large, std::nullopt, "it is larger than 16 MiB"},
        {dir.path(), std::nullopt, "it is a directory, not a regular file"},
        {"/dev/null", std::nullopt, "it is a device, not a regular file"},
        {dir.path() + "/absent.pem", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& [path, read, why] : cases) {
        Skips skips;
        EXPECT_EQ(read_trust_file(path, skips.callback()), read) << path;
        const auto expected = why ? std::vector<std::string>{path + ": " + *why} : std::vector<std::string>{};
        EXPECT_EQ(skips.told, expected) << path;
    }
}

// Every regular file under a hashed name is read, through links too; pipes, directories and
// other names are passed over.
TEST(TrustFiles, AHashedDirectoryGivesItsRegularHashedFiles) {
    const auto dir = fs::TempDir::create().value();
    const auto at = [&dir](const char* name) { return dir.path() + "/" + name; };
    write_file(at("ca.pem"), "linked");
    write_file(at("0badcafe.0"), "own");
    write_file(at("0badcafe.r0"), "revoked");
    write_file(at("notes.txt"), "not a certificate");
    ASSERT_EQ(::symlink("ca.pem", at("5ed36f99.1").c_str()), 0);
    make_fifo(at("5ed36f99.0"));
    ASSERT_EQ(::symlink("5ed36f99.0", at("5ed36f99.2").c_str()), 0);
    ASSERT_EQ(::mkdir(at("12345678.0").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("absent", at("87654321.0").c_str()), 0);

    std::vector<std::string> read;
    Skips skips;
    read_hashed_trust_directory(dir.path(), [&read](std::string_view text) { read.emplace_back(text); },
                                skips.callback());
    std::ranges::sort(read);
    EXPECT_EQ(read, (std::vector<std::string>{"linked", "own", "revoked"}));
    std::ranges::sort(skips.told);
    EXPECT_EQ(skips.told, (std::vector<std::string>{at("12345678.0") + ": it is a directory, not a regular file",
                                                    at("5ed36f99.0") + ": it is a named pipe, not a regular file",
                                                    at("5ed36f99.2") + ": it is a named pipe, not a regular file"}));

    const struct {
        std::string path;
        std::optional<std::string> why;
    } not_directories[] = {
        {at("5ed36f99.0"), "it is a named pipe, not a directory"},
        {at("ca.pem"), "it is a regular file, not a directory"},
        {at("absent"), std::nullopt},
        {std::string(), std::nullopt},
    };
    for (const auto& [path, why] : not_directories) {
        bool called = false;
        Skips told;
        read_hashed_trust_directory(path, [&called](std::string_view) { called = true; }, told.callback());
        EXPECT_FALSE(called) << path;
        EXPECT_EQ(told.told, why ? std::vector<std::string>{path + ": " + *why} : std::vector<std::string>{}) << path;
    }
}

// Only a libcurl on OpenSSL hands its TLS callback an OpenSSL context; with several libraries
// built in, the one in use is the one not in parentheses.
TEST(CurlTlsLibrary, OnlyOpenSslInUseCounts) {
    const struct {
        const char* ssl_version;
        bool openssl;
    } cases[] = {
        {"OpenSSL/3.0.19", true},
        {"OpenSSL/1.1.1w", true},
        {"GnuTLS/3.7.9", false},
        {"NSS/3.87", false},
        {"LibreSSL/3.8.2", false},
        {"BoringSSL", false},
        {"wolfSSL/5.6.4", false},
        {"mbedTLS/3.5.0", false},
        {"(OpenSSL/3.0.19) GnuTLS/3.7.9", false},
        {"GnuTLS/3.7.9 (OpenSSL/3.0.19)", false},
        {"(GnuTLS/3.7.9) OpenSSL/3.0.19", true},
        {"", false},
    };
    for (const auto& [ssl_version, openssl] : cases)
        EXPECT_EQ(names_openssl(ssl_version), openssl) << ssl_version;
}

} // namespace
} // namespace platform::http::detail
