/*
 * Checks SHA-256, hex and Base64 against fixed expected values. The SHA-256 tests go from whole
 * inputs to inputs cut into pieces, then compare the two block functions directly, without the
 * hasher around them. Hex and Base64 are run in both directions and must refuse malformed text.
 */
#include "platform/crypto/base64.hpp"
#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/crypto/sha256_blocks.hpp"
#include "platform/crypto/sha256_constants.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {
namespace {

TEST(Sha256, KnownDigestsAndStreaming) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Neither piece fills a block, so the hasher has to hold "a" until "bc" arrives.
    Sha256 streaming;
    streaming.update("a");
    streaming.update("bc");
    EXPECT_EQ(hex_encode(streaming.finish()), sha256_hex("abc"));
    // Finishing starts afresh: the hasher is reused for the next input.
    streaming.update("");
    EXPECT_EQ(hex_encode(streaming.finish()), sha256_hex(""));
    // Many blocks, fed in uneven pieces (the NIST long message: a million `a`).
    const std::string million(1'000'000, 'a');
    // 4099 is 64 * 64 + 3, so each piece starts 3 bytes further into a block than the one before.
    // The last piece is shorter, as substr stops at the end of the string.
    for (std::size_t at = 0; at < million.size(); at += 4099)
        streaming.update(std::string_view(million).substr(at, 4099));
    EXPECT_EQ(hex_encode(streaming.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Bytes (7i + 3) mod 256: digests below from an independent implementation (Python's hashlib).
std::string pattern(std::size_t size) {
    // The bytes start 3, 10, 17. As 7 is odd, all 256 values appear before the sequence repeats.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

TEST(Sha256, PaddingAtEveryBlockBoundary) {
    // The NIST two-block messages, and lengths around where the padding spills into a new block.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(
        sha256_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrs"
                   "mnopqrstnopqrstu"),
        "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // Padding takes at least 9 bytes: one marker byte and an 8-byte length. So 55 bytes still fit
    // one block (55 + 9 = 64) and 56 need a second; likewise 119 fit two blocks and 120 need a
    // third.
    const std::pair<std::size_t, std::string_view> cases[] = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {56, "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {64, "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
        {111, "67d9492e628fd376e0b2efec8ca2b99b123e202cf620deb270728df979b2f73e"},
        {112, "96b928cff8528dbb99602c709a65b846cb6467acb8b722f0d758e4dc27bfc508"},
        {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
        {127, "a8d23e75d936f303d248888d9b165ee543f4cbafcad3c9dd2a79bd84faa11d07"},
        {128, "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
        {129, "307f8fc2c1622b92762e818d39a185d4d667ad49a4b07ceae1f4afa008a93ec4"},
    };
    for (const auto& [size, digest] : cases) {
        const std::string bytes = pattern(size);
        EXPECT_EQ(sha256_hex(bytes), digest) << size;
        // Split at every point: the pending part of a block must carry over.
        for (std::size_t cut = 0; cut <= size; ++cut) {
            // A fresh hasher for each cut. The first and last cuts make one of the two updates
            // empty, which must not change the digest.
            Sha256 hasher;
            hasher.update(std::string_view(bytes).substr(0, cut));
            hasher.update(std::string_view(bytes).substr(cut));
            ASSERT_EQ(hex_encode(hasher.finish()), digest) << size << " cut at " << cut;
        }
    }
}

TEST(Sha256, ProcessorInstructionsAgreeWithPortableCode) {
    if (!sha256_instructions_available()) GTEST_SKIP() << "no SHA instructions on this processor";
    // The fixed seed gives the same blocks and states on every run, so a reported round can be
    // repeated.
    std::mt19937 random(7);
    std::vector<unsigned char> blocks(kSha256BlockBytes * 33);
    for (auto& byte : blocks)
        byte = static_cast<unsigned char>(random());
    // From the initial state and from scrambled ones, over one block and over many.
    Sha256State start = kSha256InitialState;
    // The first round uses the standard initial state; the loop at the end of each round replaces
    // it with random words for the next.
    for (int round = 0; round < 20; ++round) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{33}}) {
            // Both functions change the state in place, so each gets its own copy of the same
            // start.
            Sha256State portable = start, instructions = start;
            sha256_blocks_portable(portable, blocks.data(), count);
            sha256_blocks_with_instructions(instructions, blocks.data(), count);
            ASSERT_EQ(portable, instructions) << "round " << round << ", " << count << " blocks";
        }
        for (auto& word : start)
            word = static_cast<std::uint32_t>(random());
    }
}

TEST(Hex, RoundTripAndRejects) {
    // The length is given because the leading zero byte would otherwise end the string at once.
    EXPECT_EQ(hex_encode(std::string_view("\x00\xff\x10", 3)), "00ff10");
    // Decoding takes upper-case digits, though encoding writes lower-case ones.
    EXPECT_EQ(hex_decode("00FF10").value(), (std::vector<std::uint8_t>{0x00, 0xff, 0x10}));
    // An odd number of digits leaves half a byte over; the next text has the right length but no
    // hex digits.
    EXPECT_FALSE(hex_decode("abc").has_value());
    EXPECT_FALSE(hex_decode("zz").has_value());
}

TEST(Base64, StandardPaddedForm) {
    // One, two and three input bytes give two, one and no padding characters. The bytes FF FE need
    // the `/` of the standard alphabet, which the URL form replaces.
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
    // Refused in turn: a length that is not a multiple of four, padding before the last digit, and
    // a character outside the alphabet.
    EXPECT_FALSE(base64_decode("Zg=").has_value());
    EXPECT_FALSE(base64_decode("Z=g=").has_value());
    EXPECT_FALSE(base64_decode("Zm9*").has_value());
}

} // namespace
} // namespace platform::crypto
