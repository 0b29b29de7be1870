#include <immintrin.h>

#include "Avx512Quads.h"
#include "X86Kernels.h"

namespace torv::avx512 {
namespace {

// (blue + green + red) / 3 of 16 pixels: one dot product of each quad's bytes with ones
// makes the sum, which is below 2^16, where x / 3 is (x * 43691) >> 17.
__m512i Levels(const uint8_t* bgr) {
    const __m512i sum =
        _mm512_dpbusd_epi32(_mm512_setzero_si512(), LoadQuads(bgr), _mm512_set1_epi32(0x010101));
    return _mm512_srli_epi32(_mm512_mulhi_epu16(sum, _mm512_set1_epi32(43691)), 1);
}

}  // namespace

void ToneLevels(const uint8_t* bgr, size_t pixels, uint8_t* levels) {
    constexpr size_t Pixels = 64;  // four vectors' worth, packed into one
    size_t i = 0;
    for (; i + Pixels <= pixels; i += Pixels) {
        const uint8_t* at = bgr + 3 * i;
        const __m512i bytes =
            _mm512_packus_epi16(_mm512_packs_epi32(Levels(at), Levels(at + 48)),
                                _mm512_packs_epi32(Levels(at + 96), Levels(at + 144)));
        // The packs work within 128-bit blocks: put the groups of four back in order.
        const __m512i ordered = _mm512_permutexvar_epi32(
            _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15), bytes);
        _mm512_storeu_si512(levels + i, ordered);
    }
    plain::ToneLevels(bgr + 3 * i, pixels - i, levels + i);
}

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
