#include <immintrin.h>

#include "X86Kernels.h"

namespace torv::avx512 {

// The map is eight 32-byte tables; a two-source byte permute looks a value's low six bits
// up in a pair of them, and the value's bits 6 and 7 pick among the four pairs' results.
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map) {
    constexpr int Tables = 8;
    __m256i tables[Tables];
    for (int t = 0; t < Tables; ++t)
        tables[t] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + 32 * t));
    const __m256i bit6 = _mm256_set1_epi8(0x40);
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i value = _mm256_loadu_si256(at);
        const __mmask32 upperHalf = _mm256_test_epi8_mask(value, bit6);
        const __m256i below128 =
            _mm256_mask_blend_epi8(upperHalf, _mm256_permutex2var_epi8(tables[0], value, tables[1]),
                                   _mm256_permutex2var_epi8(tables[2], value, tables[3]));
        const __m256i from128 =
            _mm256_mask_blend_epi8(upperHalf, _mm256_permutex2var_epi8(tables[4], value, tables[5]),
                                   _mm256_permutex2var_epi8(tables[6], value, tables[7]));
        _mm256_storeu_si256(at,
                            _mm256_mask_blend_epi8(_mm256_movepi8_mask(value), below128, from128));
    }
    plain::MapBytes(bytes + i, count - i, map);
}

}  // namespace torv::avx512
