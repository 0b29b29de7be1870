// Colour conversion with SSE2: sixteen pixels of two rows per step, their chroma terms
// computed once. Every term is truncated towards zero as the plain tables are.
#include <emmintrin.h>

#include <cstring>

#include "ColourFactors.h"
#include "DecoderKernelsX86.h"

namespace vindel::sse2 {
namespace {

using Vector = __m128i;

Vector Splat(int value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }

// Luma terms: the high half of (y' << 7) x 2K is K y' / 256 rounded down; for y' < 0
// that is one below the truncated value (no y' in -16..-1 makes K y' a multiple of
// 256 for these K), and the sign mask adds the one back.
struct LumaDifference {
    Vector scaled;
    Vector negative;  // all ones where y' < 0
};

LumaDifference LumaDifferenceOf(Vector samples) {
    const Vector d = _mm_sub_epi16(samples, Splat(LumaOffset));
    return {_mm_slli_epi16(d, 7), _mm_srai_epi16(d, 15)};
}

Vector LumaTerm(const LumaDifference& d, int factor) {
    return _mm_sub_epi16(_mm_mulhi_epi16(d.scaled, Splat(2 * factor)), d.negative);
}

// Chroma terms from the magnitude: |K| |d| / 256 rounded down, then given the sign of
// K d. Exact for every chroma sample, including those where K d is a multiple of 256.
struct ChromaDifference {
    Vector magnitude;  // |d| << 2
    Vector negative;
};

ChromaDifference ChromaDifferenceOf(Vector samples) {
    const Vector d = _mm_sub_epi16(samples, Splat(ChromaOffset));
    const Vector magnitude = _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
    return {_mm_slli_epi16(magnitude, 2), _mm_srai_epi16(d, 15)};
}

Vector ChromaTerm(const ChromaDifference& d, int factor) {
    const int size = factor < 0 ? -factor : factor;
    const Vector quotient = _mm_mulhi_epu16(d.magnitude, Splat(size << 6));
    const Vector sign = factor < 0 ? _mm_xor_si128(d.negative, Splat(-1)) : d.negative;
    return _mm_sub_epi16(_mm_xor_si128(quotient, sign), sign);
}

struct ChromaTerms {
    Vector blue, green, red;
};

// Four pixels as 0x00RRGGBB words written as 12 bytes, in two stores of 8 that each
// write 2 bytes beyond their pixels: the next store covers them.
void StoreFourPixels(uint8_t* out, Vector pixels) {
    const Vector low = _mm_and_si128(pixels, _mm_set_epi32(0, -1, 0, -1));
    const Vector pairs = _mm_or_si128(low, _mm_slli_epi64(_mm_srli_epi64(pixels, 32), 24));
    _mm_storel_epi64(reinterpret_cast<Vector*>(out), pairs);
    _mm_storel_epi64(reinterpret_cast<Vector*>(out + 6), _mm_unpackhi_epi64(pairs, pairs));
}

// Sixteen pixels of one row, 48 bytes at out plus 2 bytes that the caller lets be
// overwritten.
void ConvertSixteen(const uint8_t* luma, const ChromaTerms& low, const ChromaTerms& high,
                    uint8_t* out) {
    const Vector samples = _mm_loadu_si128(reinterpret_cast<const Vector*>(luma));
    Vector blue[2], green[2], red[2];
    for (int half = 0; half < 2; ++half) {
        const Vector wide = half == 0 ? _mm_unpacklo_epi8(samples, _mm_setzero_si128())
                                      : _mm_unpackhi_epi8(samples, _mm_setzero_si128());
        const LumaDifference d = LumaDifferenceOf(wide);
        const ChromaTerms& c = half == 0 ? low : high;
        blue[half] = _mm_add_epi16(LumaTerm(d, LumaBlueFactor), c.blue);
        green[half] = _mm_add_epi16(LumaTerm(d, LumaGreenFactor), c.green);
        red[half] = _mm_add_epi16(LumaTerm(d, LumaRedFactor), c.red);
    }
    const Vector b = _mm_packus_epi16(blue[0], blue[1]);
    const Vector g = _mm_packus_epi16(green[0], green[1]);
    const Vector r = _mm_packus_epi16(red[0], red[1]);
    const Vector blueGreen[2] = {_mm_unpacklo_epi8(b, g), _mm_unpackhi_epi8(b, g)};
    const Vector redZero[2] = {_mm_unpacklo_epi8(r, _mm_setzero_si128()),
                               _mm_unpackhi_epi8(r, _mm_setzero_si128())};
    for (int i = 0; i < 2; ++i) {
        StoreFourPixels(out + 24 * i, _mm_unpacklo_epi16(blueGreen[i], redZero[i]));
        StoreFourPixels(out + 24 * i + 12, _mm_unpackhi_epi16(blueGreen[i], redZero[i]));
    }
}

ChromaTerms Duplicated(const ChromaTerms& c, bool high) {
    auto twice = [high](Vector v) {
        return high ? _mm_unpackhi_epi16(v, v) : _mm_unpacklo_epi16(v, v);
    };
    return {twice(c.blue), twice(c.green), twice(c.red)};
}

ChromaTerms ChromaTermsOf(const uint8_t* blueDifference, const uint8_t* redDifference) {
    auto wide = [](const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const Vector*>(p)),
                                 _mm_setzero_si128());
    };
    const ChromaDifference b = ChromaDifferenceOf(wide(blueDifference));
    const ChromaDifference r = ChromaDifferenceOf(wide(redDifference));
    return {ChromaTerm(b, BlueDifferenceBlueFactor),
            _mm_add_epi16(ChromaTerm(b, BlueDifferenceGreenFactor),
                          ChromaTerm(r, RedDifferenceGreenFactor)),
            ChromaTerm(r, RedDifferenceRedFactor)};
}

}  // namespace

void ConvertColour(DecoderContext& context) {
    constexpr int Step = 16;
    const uint8_t* luma = context.planes[LumaPlane].pixels.data();
    const uint8_t* blue = context.planes[BlueDifferencePlane].pixels.data();
    const uint8_t* red = context.planes[RedDifferencePlane].pixels.data();
    const int32_t width = context.width;
    const size_t stride = context.outputStride;
    // The buffer holds the bottom row first; it is filled from its start, so that the
    // bytes each step writes beyond its pixels are always written again later.
    for (int32_t y = context.height - 2; y >= 0; y -= 2) {
        const size_t chromaRow = static_cast<size_t>(y / 2) * (width / 2);
        const uint8_t* rows[2] = {luma + static_cast<size_t>(y + 1) * width,
                                  luma + static_cast<size_t>(y) * width};
        uint8_t* out[2] = {context.output + (context.height - 2 - y) * stride,
                           context.output + (context.height - 1 - y) * stride};
        for (int32_t x = 0; x < width; x += Step) {
            const ChromaTerms chroma =
                ChromaTermsOf(blue + chromaRow + x / 2, red + chromaRow + x / 2);
            const ChromaTerms low = Duplicated(chroma, false), high = Duplicated(chroma, true);
            for (int i = 0; i < 2; ++i) {
                // The last step of a row spills into the next buffer row: fine when that
                // row is written later, but not for the first row of a pair, whose
                // partner is already written, nor for the buffer's last row.
                if (x + Step < width || (i == 1 && y != 0)) {
                    ConvertSixteen(rows[i] + x, low, high, out[i] + 3 * x);
                } else {
                    uint8_t spill[3 * Step + 2];
                    ConvertSixteen(rows[i] + x, low, high, spill);
                    std::memcpy(out[i] + 3 * x, spill, 3 * Step);
                }
            }
        }
    }
}

}  // namespace vindel::sse2
