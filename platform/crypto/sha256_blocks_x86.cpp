// SHA-256 blocks with the x86 SHA extensions (SHA-NI), which most x86-64 processors made since
// 2017 have: several times the portable code's speed. Built for every x86-64 target through a
// function attribute, and used only where CPUID reports the instructions.

#include "platform/crypto/sha256_blocks.hpp"

#include "platform/crypto/sha256_constants.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define QUARVE_SHA256_X86 1
#endif

namespace platform::crypto {

#ifdef QUARVE_SHA256_X86

bool sha256_instructions_available() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = ebx & (1u << 29);
    return ssse3 && sse41 && sha;
}

// The state is kept as the instructions want it: one register holds A, B, E, F and the other
// C, D, G, H. Each group of four rounds extends the message schedule by four words from the
// previous sixteen, held in four registers in turn.
__attribute__((target("sha,sse4.1,ssse3"))) void
sha256_blocks_with_instructions(Sha256State& state, const unsigned char* blocks, std::size_t count) {
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; count > 0; --count, blocks += kSha256BlockBytes) {
        const __m128i abef_before = abef, cdgh_before = cdgh;
        __m128i schedule[4];
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            __m128i words;
            if (group < 4) {
                words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group));
                words = _mm_shuffle_epi8(words, byte_swap);
            } else {
                const __m128i& before4 = schedule[group & 3]; // words 16..13 back
                const __m128i& before3 = schedule[(group + 1) & 3];
                const __m128i& before2 = schedule[(group + 2) & 3];
                const __m128i& before1 = schedule[(group + 3) & 3]; // words 4..1 back
                words = _mm_sha256msg1_epu32(before4, before3);
                words = _mm_add_epi32(words, _mm_alignr_epi8(before1, before2, 4));
                words = _mm_sha256msg2_epu32(words, before1);
            }
            schedule[group & 3] = words;
            __m128i with_constants = _mm_add_epi32(
                words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kSha256RoundConstants[4 * group])));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, with_constants);
            with_constants = _mm_shuffle_epi32(with_constants, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, with_constants);
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

#else

bool sha256_instructions_available() { return false; }

void sha256_blocks_with_instructions(Sha256State& state, const unsigned char* blocks, std::size_t count) {
    sha256_blocks_portable(state, blocks, count);
}

#endif

} // namespace platform::crypto
