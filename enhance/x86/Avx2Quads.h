// Moving 8 blue-green-red pixels between their 24 bytes and 8 quads (AVX2 sources only).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace torv::avx2 {

inline __m256i LoadQuads(const uint8_t* bgr) {
    // The upper half takes bytes 8 to 23, so the 24 bytes are read exactly.
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(bgr + 8),
                                              reinterpret_cast<const __m128i*>(bgr));
    // The shuffle works within each 128-bit half, so the upper half's indices 4 to 15 select
    // pixels 4 to 7. Each -1 zeroes a quad's top byte.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4,
                                            5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(bytes, spread);
}

inline void StoreQuads(__m256i quads, uint8_t* bgr) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // Each half packs 12 bytes; the permute gathers those six dwords first, then 16 and 8 bytes
    // are stored.
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, pack),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bgr + 16), _mm256_extracti128_si256(packed, 1));
}

}  // namespace torv::avx2
