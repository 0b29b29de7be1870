#include <immintrin.h>

#include "Avx2Quads.h"
#include "X86Kernels.h"

namespace torv::avx2 {
namespace {

__m256i Constant(int value) { return _mm256_set1_epi32(value); }

// Truncated quotient of non-negative integers below 2^16 by divisors from 1 to 255: the
// correctly rounded single-precision quotient lies too far from the next whole number to
// round up to it.
__m256i Quotient(__m256i dividend, __m256i divisor) {
    return _mm256_cvttps_epi32(
        _mm256_div_ps(_mm256_cvtepi32_ps(dividend), _mm256_cvtepi32_ps(divisor)));
}

// Every value here is below 2^16, and so is every product: 16-bit multiplications of the
// low halves (the high halves being zero) are exact. x / 100 for 0 <= x < 43700 is
// (x * 5243) >> 19, and x / 255 for 0 <= x <= 65025 is (x * 32897) >> 23.
__m256i Product(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }

__m256i DivideBy100(__m256i x) {
    return _mm256_srli_epi32(_mm256_mulhi_epu16(x, Constant(5243)), 3);
}
__m256i DivideBy255(__m256i x) {
    return _mm256_srli_epi32(_mm256_mulhi_epu16(x, Constant(32897)), 7);
}

// Per lane, the 32-bit entry of `table` that the low three bits of index pick, and the
// same with the byte offset of each lane in its 128-bit half added, which makes a table
// entry of byte positions into a byte shuffle of that lane's own quad.
__m256i Entry(__m256i table, __m256i index) { return _mm256_permutevar8x32_epi32(table, index); }
__m256i LaneShuffle(__m256i table, __m256i index) {
    return _mm256_add_epi32(Entry(table, index),
                            _mm256_setr_epi32(0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404,
                                              0x08080808, 0x0C0C0C0C));
}

// Byte positions in a quad: blue, green, red; Zero gives a zero byte.
constexpr uint8_t Blue = 0, Green = 1, Red = 2, Zero = 0x80;
constexpr int32_t Positions(uint8_t byte0, uint8_t byte1, uint8_t byte2) {
    return byte0 | byte1 << 8 | byte2 << 16 | Zero << 24;
}

}  // namespace

// The sector tests of ToHsv come down to three comparisons, b < r, b < g and r < g, taken
// as the bits 4, 2 and 1 of a case number; the lanes hold them negated, and the tables
// are laid out by that negated number modulo 8. Where b >= r, b >= g and r >= g, ToHsv
// tells r > g (hue 256 + 64 (r - g) / (b - g)) from r = g (192 + 64 (b - g) / (b - r)),
// but with r = g both are 256, so the first serves both. The hue's rise is the
// difference of two channels: a byte shuffle puts them in the two 16-bit halves, and a
// multiply-add takes one from the other.
void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels) {
    // By negated case number: 0, 7 (b<r<g), 6 (b<r, b<g), 5 (cannot be), 4 (g<=b<r),
    // 3 (r<=b<g), 2 (cannot be), 1 (b>=g>r).
    const __m256i hueBase = _mm256_setr_epi32(256, 64, 0, 0, 320, 128, 0, 192);
    const __m256i riseChannels = _mm256_setr_epi32(
        Positions(Red, Zero, Green), Positions(Green, Zero, Red), Positions(Green, Zero, Blue),
        Positions(Zero, Zero, Zero), Positions(Red, Zero, Blue), Positions(Blue, Zero, Red),
        Positions(Zero, Zero, Zero), Positions(Blue, Zero, Green));
    // By sector, which of value, p, rising, falling (bytes 0 to 3) go to blue, green, red.
    // A hue can reach 384 (320 + 64 when b = g < r), which ToHsv takes as 0: sector 6 is
    // sector 0 again, and 384 and 0 leave the same remainder by 64.
    const __m256i sectorChannels = _mm256_setr_epi32(
        Positions(1, 2, 0), Positions(1, 0, 3), Positions(2, 0, 1), Positions(0, 3, 1),
        Positions(0, 1, 2), Positions(3, 1, 0), Positions(1, 2, 0), 0);
    const __m256i byteMask = Constant(0xFF);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i quads = LoadQuads(source + 3 * i);
        const __m256i b = _mm256_and_si256(quads, byteMask);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(quads, 8), byteMask);
        const __m256i r = _mm256_srli_epi32(quads, 16);
        const __m256i value = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
        const __m256i chroma = _mm256_sub_epi32(value, _mm256_min_epi32(_mm256_min_epi32(r, g), b));

        // Minus the case number: the comparisons give -1 for true.
        __m256i negatedCase = _mm256_cmpgt_epi32(r, b);
        negatedCase = _mm256_add_epi32(negatedCase, negatedCase);
        negatedCase = _mm256_add_epi32(negatedCase, _mm256_cmpgt_epi32(g, b));
        negatedCase = _mm256_add_epi32(negatedCase, negatedCase);
        negatedCase = _mm256_add_epi32(negatedCase, _mm256_cmpgt_epi32(g, r));
        const __m256i rise =
            _mm256_madd_epi16(_mm256_shuffle_epi8(quads, LaneShuffle(riseChannels, negatedCase)),
                              Constant(0xFFFF0001));

        // Greys divide 0 by 1: their hue does not matter, as their saturation stays 0.
        const __m256i one = Constant(1);
        const __m256i grey = _mm256_cmpeq_epi32(chroma, _mm256_setzero_si256());
        const __m256i hue =
            _mm256_add_epi32(Entry(hueBase, negatedCase),
                             Quotient(_mm256_slli_epi32(rise, 6), _mm256_max_epi32(chroma, one)));
        const __m256i saturation =
            Quotient(Product(chroma, Constant(255)), _mm256_max_epi32(value, one));
        const __m256i boosted = _mm256_andnot_si256(
            grey, _mm256_sub_epi32(Constant(255),
                                   DivideBy100(Product(_mm256_sub_epi32(Constant(255), saturation),
                                                       Constant(95)))));

        const __m256i p = DivideBy255(Product(_mm256_sub_epi32(Constant(255), boosted), value));
        const __m256i t = _mm256_srli_epi32(
            Product(_mm256_sub_epi32(value, p), _mm256_and_si256(hue, Constant(63))), 6);
        const __m256i rising = _mm256_add_epi32(p, t);
        const __m256i falling = _mm256_sub_epi32(value, t);
        const __m256i candidates = _mm256_or_si256(
            _mm256_or_si256(value, _mm256_slli_epi32(p, 8)),
            _mm256_or_si256(_mm256_slli_epi32(rising, 16), _mm256_slli_epi32(falling, 24)));
        const __m256i sector = _mm256_srli_epi32(hue, 6);
        StoreQuads(_mm256_shuffle_epi8(candidates, LaneShuffle(sectorChannels, sector)),
                   destination + 3 * i);
    }
    plain::BoostSaturation(source + 3 * i, destination + 3 * i, pixels - i);
}

}  // namespace torv::avx2
