#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::crypto {

// The eight words of a SHA-256 hash state, between blocks.
using Sha256State = std::array<std::uint32_t, 8>;

inline constexpr std::size_t kSha256BlockBytes = 64;

// Runs the compression function over `count` whole 64-byte blocks at `blocks`, with the
// processor's SHA instructions where it has them.
void sha256_blocks(Sha256State& state, const unsigned char* blocks, std::size_t count);

// The two ways `sha256_blocks` may go, for the tests that hold each to the other.
void sha256_blocks_portable(Sha256State& state, const unsigned char* blocks, std::size_t count);
// False where the processor or the build has no SHA instructions; then nothing may call the
// function below.
bool sha256_instructions_available();
void sha256_blocks_with_instructions(Sha256State& state, const unsigned char* blocks, std::size_t count);

} // namespace platform::crypto
