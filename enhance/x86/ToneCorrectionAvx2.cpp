#include <immintrin.h>

#include "Avx2Quads.h"
#include "EnhanceKernelsX86.h"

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

// Each half of the map, values below 128 and from 128 up, is eight 16-entry shuffles
// by the low nibble of i = value & 0x7F. Step h shuffles i - 16h: for values whose high
// nibble (of i) is h or more it finds the entry of their low nibble, below it the index
// has its top bit set and the shuffle gives zero. So step h's table holds sixteen h of
// the map exclusive-ored with sixteen h - 1, and the steps taken together leave sixteen
// H for a value of high nibble H. A blend by the value's top bit picks the half.
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map) {
    constexpr int Steps = 8;
    __m256i low[Steps], high[Steps];
    const auto sixteen = [&](int index) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + 16 * index));
    };
    for (int h = 0; h < Steps; ++h) {
        const __m128i below = h > 0 ? sixteen(h - 1) : _mm_setzero_si128();
        const __m128i belowHigh = h > 0 ? sixteen(Steps + h - 1) : _mm_setzero_si128();
        low[h] = _mm256_broadcastsi128_si256(_mm_xor_si128(sixteen(h), below));
        high[h] = _mm256_broadcastsi128_si256(_mm_xor_si128(sixteen(Steps + h), belowHigh));
    }
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i value = _mm256_loadu_si256(at);
        __m256i index = _mm256_and_si256(value, _mm256_set1_epi8(0x7F));
        __m256i fromLow = _mm256_shuffle_epi8(low[0], index);
        __m256i fromHigh = _mm256_shuffle_epi8(high[0], index);
        for (int h = 1; h < Steps; ++h) {
            index = _mm256_sub_epi8(index, _mm256_set1_epi8(16));
            fromLow = _mm256_xor_si256(fromLow, _mm256_shuffle_epi8(low[h], index));
            fromHigh = _mm256_xor_si256(fromHigh, _mm256_shuffle_epi8(high[h], index));
        }
        _mm256_storeu_si256(at, _mm256_blendv_epi8(fromLow, fromHigh, value));
    }
    plain::MapBytes(bytes + i, count - i, map);
}

}  // namespace torv::avx2
