#include "platform/crypto/base64.hpp"
#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform::crypto {
namespace {

TEST(Sha256, KnownDigestsAndStreaming) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 streaming;
    streaming.update("a");
    streaming.update("bc");
    EXPECT_EQ(hex_encode(streaming.finish()), sha256_hex("abc"));
    // Finishing starts afresh: the hasher is reused for the next input.
    streaming.update("");
    EXPECT_EQ(hex_encode(streaming.finish()), sha256_hex(""));
    // Many blocks, fed in uneven pieces (the NIST long message: a million `a`).
    const std::string million(1'000'000, 'a');
    for (std::size_t at = 0; at < million.size(); at += 4099)
        streaming.update(std::string_view(million).substr(at, 4099));
    EXPECT_EQ(hex_encode(streaming.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Hex, RoundTripAndRejects) {
    EXPECT_EQ(hex_encode(std::string_view("\x00\xff\x10", 3)), "00ff10");
    EXPECT_EQ(hex_decode("00FF10").value(), (std::vector<std::uint8_t>{0x00, 0xff, 0x10}));
    EXPECT_FALSE(hex_decode("abc").has_value());
    EXPECT_FALSE(hex_decode("zz").has_value());
}

TEST(Base64, StandardPaddedForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"user:pass", "dXNlcjpwYXNz"},
        {std::string("\xff\xfe", 2), "//4="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(plain), encoded);
        EXPECT_EQ(base64_decode(encoded).value(), plain);
    }
    EXPECT_FALSE(base64_decode("Zg=").has_value());
    EXPECT_FALSE(base64_decode("Z=g=").has_value());
    EXPECT_FALSE(base64_decode("Zm9*").has_value());
}

} // namespace
} // namespace platform::crypto
