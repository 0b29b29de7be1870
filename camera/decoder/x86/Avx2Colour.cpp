// Colour conversion with AVX2: thirty-two pixels of two rows per step, their chroma
// terms computed once, the blue, green, red interleave by byte shuffles. Luma is split
// into even and odd pixels rather than widened by unpacks: both halves then take the
// chroma terms as they come, one per pair of pixels, and the interleave's shuffles put
// the pixels back in order.
#include <immintrin.h>

#include "ColourFactors.h"
#include "X86Kernels.h"

namespace vindel {
namespace {

// Byte n of each 48-byte group of sixteen pixels takes its pixel's byte of the blue,
// green or red bytes, as a byte shuffle does it within each 128-bit half; -128 leaves
// it 0 for the other two. Each half of those bytes holds its even pixels, then its odd.
struct InterleaveMasks {
    alignas(32) int8_t blue[3][32];
    alignas(32) int8_t green[3][32];
    alignas(32) int8_t red[3][32];
};

constexpr InterleaveMasks MakeInterleaveMasks() {
    InterleaveMasks masks{};
    for (int out = 0; out < 3; ++out) {
        for (int n = 0; n < 32; ++n) {
            const int byte = 16 * out + n % 16;
            const int pixelNumber = byte / 3;
            const auto pixel = static_cast<int8_t>(pixelNumber / 2 + 8 * (pixelNumber % 2));
            const int channel = byte % 3;
            masks.blue[out][n] = channel == 0 ? pixel : -128;
            masks.green[out][n] = channel == 1 ? pixel : -128;
            masks.red[out][n] = channel == 2 ? pixel : -128;
        }
    }
    return masks;
}

constexpr InterleaveMasks Masks = MakeInterleaveMasks();

}  // namespace
}  // namespace vindel

#include "Avx2Begin.h"

namespace vindel {
namespace {

using Lanes = __m256i;

Lanes Splat(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
Lanes Splat8(int value) { return _mm256_set1_epi8(static_cast<int8_t>(value)); }

// Chroma terms from the magnitude, given the sign of K d.
Lanes ChromaTerm(Lanes magnitude, Lanes difference, int factor) {
    const int size = factor < 0 ? -factor : factor;
    const Lanes quotient = _mm256_mulhi_epu16(magnitude, Splat(size << 6));
    return _mm256_sign_epi16(
        quotient, factor < 0 ? _mm256_sub_epi16(_mm256_setzero_si256(), difference) : difference);
}

struct ChromaTerms {
    Lanes blue, green, red;
};

// Sixteen chroma samples less the offset.
Lanes ChromaDifference(const uint8_t* samples) {
    const Lanes wide =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_sub_epi16(wide, Splat(ChromaOffset));
}

// Sixteen chroma samples of each plane, as terms for the thirty-two pixels they cover:
// the even and the odd pixels of each 128-bit half take the same.
ChromaTerms ChromaTermsOf(const uint8_t* blueDifference, const uint8_t* redDifference) {
    const Lanes b = ChromaDifference(blueDifference), r = ChromaDifference(redDifference);
    const Lanes bMagnitude = _mm256_slli_epi16(_mm256_abs_epi16(b), 2);
    const Lanes rMagnitude = _mm256_slli_epi16(_mm256_abs_epi16(r), 2);
    return {ChromaTerm(bMagnitude, b, BlueDifferenceBlueFactor),
            _mm256_add_epi16(ChromaTerm(bMagnitude, b, BlueDifferenceGreenFactor),
                             ChromaTerm(rMagnitude, r, RedDifferenceGreenFactor)),
            ChromaTerm(rMagnitude, r, RedDifferenceRedFactor)};
}

Lanes Mask(const int8_t (&bytes)[32]) {
    return _mm256_load_si256(reinterpret_cast<const Lanes*>(bytes));
}

// Thirty-two pixels of one row: 96 bytes at out. A luma term is the high half of
// (y' << 7) x 2K, which rounds down, less the sign mask, which truncates for y' < 0.
// Decoded luma never lies below the offset, as stored samples start at 16, so that
// correction is made only where a sample needs it.
template <bool BelowOffset>
void ConvertThirtyTwo(Lanes bytes, const ChromaTerms& chroma, uint8_t* out) {
    Lanes blue[2], green[2], red[2];
    const Lanes halves[2] = {_mm256_and_si256(bytes, Splat(0xFF)), _mm256_srli_epi16(bytes, 8)};
    for (int half = 0; half < 2; ++half) {
        const Lanes difference = _mm256_sub_epi16(halves[half], Splat(LumaOffset));
        const Lanes scaled = _mm256_slli_epi16(difference, 7);
        const Lanes negative =
            BelowOffset ? _mm256_srai_epi16(difference, 15) : _mm256_setzero_si256();
        const auto term = [&](int factor) {
            const Lanes product = _mm256_mulhi_epi16(scaled, Splat(2 * factor));
            return BelowOffset ? _mm256_sub_epi16(product, negative) : product;
        };
        blue[half] = _mm256_add_epi16(term(LumaBlueFactor), chroma.blue);
        green[half] = _mm256_add_epi16(term(LumaGreenFactor), chroma.green);
        red[half] = _mm256_add_epi16(term(LumaRedFactor), chroma.red);
    }
    const Lanes b = _mm256_packus_epi16(blue[0], blue[1]),
                g = _mm256_packus_epi16(green[0], green[1]),
                r = _mm256_packus_epi16(red[0], red[1]);
    Lanes parts[3];  // per 128-bit lane: bytes 0-15, 16-31, 32-47 of its sixteen pixels
    for (int i = 0; i < 3; ++i)
        parts[i] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, Mask(Masks.blue[i])),
                                                   _mm256_shuffle_epi8(g, Mask(Masks.green[i]))),
                                   _mm256_shuffle_epi8(r, Mask(Masks.red[i])));
    // Sixteen bytes at a time: the upper halves go straight from the register to memory,
    // which keeps them off the shuffle port.
    for (int i = 0; i < 3; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i),
                         _mm256_castsi256_si128(parts[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * i),
                         _mm256_extracti128_si256(parts[i], 1));
    }
}

}  // namespace

void ConvertColourAvx2(DecoderContext& context) {
    constexpr int Step = 32;
    const uint8_t* luma = context.planes[LumaPlane].pixels.data();
    const uint8_t* blue = context.planes[BlueDifferencePlane].pixels.data();
    const uint8_t* red = context.planes[RedDifferencePlane].pixels.data();
    const int32_t width = context.width;
    const size_t stride = static_cast<size_t>(context.outputStride);
    for (int32_t y = 0; y < context.height; y += 2) {
        const size_t chromaRow = static_cast<size_t>(y / 2) * (width / 2);
        const uint8_t* rows[2] = {luma + static_cast<size_t>(y) * width,
                                  luma + static_cast<size_t>(y + 1) * width};
        // The buffer holds the bottom row of the picture first.
        uint8_t* out[2] = {context.output + (context.height - 1 - y) * stride,
                           context.output + (context.height - 2 - y) * stride};
        for (int32_t x = 0; x < width; x += Step) {
            const ChromaTerms chroma =
                ChromaTermsOf(blue + chromaRow + x / 2, red + chromaRow + x / 2);
            for (int i = 0; i < 2; ++i) {
                const Lanes bytes = _mm256_loadu_si256(reinterpret_cast<const Lanes*>(rows[i] + x));
                const Lanes below = _mm256_subs_epu8(Splat8(LumaOffset), bytes);
                if (_mm256_testz_si256(below, below))
                    ConvertThirtyTwo<false>(bytes, chroma, out[i] + 3 * x);
                else
                    ConvertThirtyTwo<true>(bytes, chroma, out[i] + 3 * x);
            }
        }
    }
}

}  // namespace vindel

#include "TargetRegionEnd.h"
