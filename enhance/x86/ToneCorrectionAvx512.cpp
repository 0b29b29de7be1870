#include <immintrin.h>

#include "Avx512Quads.h"
#include "EnhanceKernelsX86.h"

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

// A two-source byte permute looks a value's low seven bits up in either half of the map,
// and the value's top bit picks between the two results.
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map) {
    const auto quarter = [&](int index) { return _mm512_loadu_si512(map + 64 * index); };
    const __m512i entries0 = quarter(0), entries64 = quarter(1), entries128 = quarter(2),
                  entries192 = quarter(3);
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i value = _mm512_loadu_si512(bytes + i);
        _mm512_storeu_si512(
            bytes + i,
            _mm512_mask_blend_epi8(_mm512_movepi8_mask(value),
                                   _mm512_permutex2var_epi8(entries0, value, entries64),
                                   _mm512_permutex2var_epi8(entries128, value, entries192)));
    }
    plain::MapBytes(bytes + i, count - i, map);
}

}  // namespace torv::avx512
