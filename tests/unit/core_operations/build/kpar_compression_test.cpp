/*
 * Checks how a compression method name maps to KparCompression, for accepted names and for refused
 * ones. A refusal is one of two kinds: a known method that needs a feature to be compiled in, or a
 * name that is not valid at all. The table compares the formatted error text, and the closing
 * lines read the fields of the typed error behind it.
 */
#include "core/operations/build/kpar_compression.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace bundra::operations {
namespace {

TEST(KparCompression, TheTwoMethodsItWrites) {
    EXPECT_EQ(parse_kpar_compression("STORED"), KparCompression::Stored);
    EXPECT_EQ(parse_kpar_compression("DEFLATED"), KparCompression::Deflated);
}

// Names compare exactly; the methods the archive library knows but this build does not write
// name the feature that would provide them.
TEST(KparCompression, RefusedNames) {
    // `xz` is invalid although `XZ` is known, and `DEFLATED ` fails on its trailing space, so
    // input is neither case-folded nor trimmed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"XZ", "Compile bundra with feature kpar-xz to use XZ compression"},
        {"ZSTD", "Compile bundra with feature kpar-zstd to use ZSTD compression"},
        {"PPMD", "Compile bundra with feature kpar-ppmd to use PPMD compression"},
        {"BZIP2", "Compile bundra with feature kpar-bzip2 to use BZIP2 compression"},
        {"stored", "Compression method `stored` is invalid"},
        {"Deflated", "Compression method `Deflated` is invalid"},
        {"xz", "Compression method `xz` is invalid"},
        {"", "Compression method `` is invalid"},
        {"DEFLATED ", "Compression method `DEFLATED ` is invalid"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const auto parsed = parse_kpar_compression(name);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(platform::format_error_chain(parsed.error()), text);
    }
    // `const auto` copies the error out of the temporary result, which keeps the reference taken
    // from its variant valid.
    const auto xz = parse_kpar_compression("XZ").error();
    const auto& not_enabled = std::get<KparCompressionError::NotEnabled>(xz.variant());
    EXPECT_EQ(not_enabled.method, "XZ");
    EXPECT_EQ(not_enabled.feature, "kpar-xz");
}

} // namespace
} // namespace bundra::operations
