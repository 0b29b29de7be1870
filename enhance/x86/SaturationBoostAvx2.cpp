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

// a where mask is set, else b.
__m256i Select(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

}  // namespace

void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels) {
    const __m256i byteMask = Constant(0xFF);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i quads = LoadQuads(source + 3 * i);
        const __m256i b = _mm256_and_si256(quads, byteMask);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(quads, 8), byteMask);
        const __m256i r = _mm256_srli_epi32(quads, 16);
        const __m256i value = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
        const __m256i chroma = _mm256_sub_epi32(value, _mm256_min_epi32(_mm256_min_epi32(r, g), b));

        // The sector test table's rows, applied from the last so that the first match wins.
        const __m256i blueBelowRed = _mm256_cmpgt_epi32(r, b);
        const __m256i blueBelowGreen = _mm256_cmpgt_epi32(g, b);
        __m256i base = Constant(192);
        __m256i rise = _mm256_sub_epi32(b, g);
        const __m256i greenBelowRed = _mm256_cmpgt_epi32(r, g);
        base = Select(greenBelowRed, Constant(256), base);
        rise = Select(greenBelowRed, _mm256_sub_epi32(r, g), rise);
        base = Select(blueBelowGreen, Constant(128), base);
        rise = Select(blueBelowGreen, _mm256_sub_epi32(b, r), rise);
        base = Select(blueBelowRed, Constant(320), base);
        rise = Select(blueBelowRed, _mm256_sub_epi32(r, b), rise);
        const __m256i second = _mm256_and_si256(blueBelowRed, blueBelowGreen);
        base = Select(second, Constant(0), base);
        rise = Select(second, _mm256_sub_epi32(g, b), rise);
        const __m256i first = _mm256_and_si256(blueBelowRed, _mm256_cmpgt_epi32(g, r));
        base = Select(first, Constant(64), base);
        rise = Select(first, _mm256_sub_epi32(g, r), rise);

        // Greys divide 0 by 1: their hue does not matter, as their saturation stays 0.
        const __m256i one = Constant(1);
        const __m256i grey = _mm256_cmpeq_epi32(chroma, _mm256_setzero_si256());
        __m256i hue = _mm256_add_epi32(
            base, Quotient(_mm256_slli_epi32(rise, 6), _mm256_max_epi32(chroma, one)));
        hue = _mm256_sub_epi32(
            hue, _mm256_and_si256(_mm256_cmpgt_epi32(hue, Constant(383)), Constant(384)));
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
        const __m256i sector = _mm256_srli_epi32(hue, 6);
        const auto in = [&](int s) { return _mm256_cmpeq_epi32(sector, Constant(s)); };
        const __m256i in0 = in(0), in1 = in(1), in2 = in(2), in3 = in(3), in4 = in(4), in5 = in(5);
        const __m256i red =
            Select(in4, rising, Select(in1, falling, Select(_mm256_or_si256(in2, in3), p, value)));
        const __m256i green =
            Select(in0, rising, Select(in3, falling, Select(_mm256_or_si256(in1, in2), value, p)));
        const __m256i blue =
            Select(in2, rising, Select(in5, falling, Select(_mm256_or_si256(in3, in4), value, p)));
        StoreQuads(_mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi32(green, 8)),
                                   _mm256_slli_epi32(red, 16)),
                   destination + 3 * i);
    }
    plain::BoostSaturation(source + 3 * i, destination + 3 * i, pixels - i);
}

}  // namespace torv::avx2
