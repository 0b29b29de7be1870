#include <immintrin.h>

#include "Avx2Quads.h"
#include "X86Kernels.h"

namespace torv::avx2 {
namespace {

// (blue + green + red) / 3 of 8 pixels: the sum is below 2^16, where x / 3 is
// (x * 43691) >> 17.
__m256i Levels(const uint8_t* bgr) {
    const __m256i quads = LoadQuads(bgr);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_and_si256(quads, byteMask),
                                          _mm256_and_si256(_mm256_srli_epi32(quads, 8), byteMask)),
                         _mm256_srli_epi32(quads, 16));
    return _mm256_srli_epi32(_mm256_mulhi_epu16(sum, _mm256_set1_epi32(43691)), 1);
}

}  // namespace

void ToneLevels(const uint8_t* bgr, size_t pixels, uint8_t* levels) {
    size_t i = 0;
    for (; i + 32 <= pixels; i += 32) {
        const uint8_t* at = bgr + 3 * i;
        const __m256i words =
            _mm256_packus_epi16(_mm256_packs_epi32(Levels(at), Levels(at + 24)),
                                _mm256_packs_epi32(Levels(at + 48), Levels(at + 72)));
        // The packs work within each half: put the groups of four back in order.
        const __m256i ordered =
            _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + i), ordered);
    }
    plain::ToneLevels(bgr + 3 * i, pixels - i, levels + i);
}

// Sixteen 16-entry shuffles by the low nibble, one per high nibble, then a tree of
// blends by the high nibble's bits from the lowest: each blend picks by a byte's top bit,
// to which a 16-bit shift brings the bit wanted.
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map) {
    __m256i parts[16];
    for (int high = 0; high < 16; ++high)
        parts[high] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + 16 * high)));
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i value = _mm256_loadu_si256(at);
        const __m256i low = _mm256_and_si256(value, _mm256_set1_epi8(0x0F));
        __m256i candidates[16];
        for (int h = 0; h < 16; ++h) candidates[h] = _mm256_shuffle_epi8(parts[h], low);
        const __m256i bits[4] = {_mm256_slli_epi16(value, 3), _mm256_slli_epi16(value, 2),
                                 _mm256_slli_epi16(value, 1), value};
        for (int level = 0, width = 8; level < 4; ++level, width /= 2)
            for (int h = 0; h < width; ++h)
                candidates[h] =
                    _mm256_blendv_epi8(candidates[2 * h], candidates[2 * h + 1], bits[level]);
        _mm256_storeu_si256(at, candidates[0]);
    }
    plain::MapBytes(bytes + i, count - i, map);
}

}  // namespace torv::avx2
