// AVX2 kernels: colour conversion thirty-two pixels at a time, with byte shuffles for
// the blue, green, red interleave, and stores that mirror a block's rows by a shuffle.
// Every function carries the target itself, so nothing else of the library is built for
// AVX2.
#include <immintrin.h>

#include <cstring>

#include "ColourFactors.h"
#include "StreamFormat.h"
#include "X86Kernels.h"

#define TORV_AVX2 __attribute__((target("avx2")))

namespace vindel {
namespace {

using Lanes = __m256i;

TORV_AVX2 Lanes Splat(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }

// Luma terms as in the SSE2 kernel: the high half of (y' << 7) x 2K rounds down, and
// the sign mask turns that into truncation for the negative y'.
TORV_AVX2 Lanes LumaTerm(Lanes scaled, Lanes negative, int factor) {
    return _mm256_sub_epi16(_mm256_mulhi_epi16(scaled, Splat(2 * factor)), negative);
}

// Chroma terms from the magnitude, given the sign of K d.
TORV_AVX2 Lanes ChromaTerm(Lanes magnitude, Lanes difference, int factor) {
    const int size = factor < 0 ? -factor : factor;
    const Lanes quotient = _mm256_mulhi_epu16(magnitude, Splat(size << 6));
    return _mm256_sign_epi16(
        quotient, factor < 0 ? _mm256_sub_epi16(_mm256_setzero_si256(), difference) : difference);
}

struct ChromaTerms {
    Lanes blue, green, red;
};

// Sixteen chroma samples less the offset, in quarters 0, 2 | 1, 3: doubling each
// 128-bit lane then gives the pixels in order.
TORV_AVX2 Lanes ChromaDifference(const uint8_t* samples) {
    const Lanes wide =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_permute4x64_epi64(_mm256_sub_epi16(wide, Splat(ChromaOffset)), 0xD8);
}

// Sixteen chroma samples of each plane, as terms for the thirty-two pixels they cover:
// low holds pixels 0-15, high pixels 16-31.
TORV_AVX2 void ChromaTermsOf(const uint8_t* blueDifference, const uint8_t* redDifference,
                             ChromaTerms& low, ChromaTerms& high) {
    const Lanes b = ChromaDifference(blueDifference), r = ChromaDifference(redDifference);
    const Lanes bMagnitude = _mm256_slli_epi16(_mm256_abs_epi16(b), 2);
    const Lanes rMagnitude = _mm256_slli_epi16(_mm256_abs_epi16(r), 2);
    const ChromaTerms terms = {
        ChromaTerm(bMagnitude, b, BlueDifferenceBlueFactor),
        _mm256_add_epi16(ChromaTerm(bMagnitude, b, BlueDifferenceGreenFactor),
                         ChromaTerm(rMagnitude, r, RedDifferenceGreenFactor)),
        ChromaTerm(rMagnitude, r, RedDifferenceRedFactor)};
    low = {_mm256_unpacklo_epi16(terms.blue, terms.blue),
           _mm256_unpacklo_epi16(terms.green, terms.green),
           _mm256_unpacklo_epi16(terms.red, terms.red)};
    high = {_mm256_unpackhi_epi16(terms.blue, terms.blue),
            _mm256_unpackhi_epi16(terms.green, terms.green),
            _mm256_unpackhi_epi16(terms.red, terms.red)};
}

// Byte n of each 48-byte group of sixteen pixels takes byte Source[n] of the blue,
// green or red bytes; -128 leaves it 0 for the other two.
struct Interleave {
    Lanes blue[3], green[3], red[3];
};

Interleave MakeInterleave() {
    Interleave masks;
    for (int out = 0; out < 3; ++out) {
        alignas(32) int8_t blue[32], green[32], red[32];
        for (int n = 0; n < 32; ++n) {
            const int byte = 16 * out + n % 16;
            const int pixel = byte / 3, channel = byte % 3;
            blue[n] = channel == 0 ? static_cast<int8_t>(pixel) : -128;
            green[n] = channel == 1 ? static_cast<int8_t>(pixel) : -128;
            red[n] = channel == 2 ? static_cast<int8_t>(pixel) : -128;
        }
        std::memcpy(&masks.blue[out], blue, 32);
        std::memcpy(&masks.green[out], green, 32);
        std::memcpy(&masks.red[out], red, 32);
    }
    return masks;
}

const Interleave Masks = MakeInterleave();

// The pack works per 128-bit lane; the permute puts the pixels back in order.
TORV_AVX2 Lanes PackInOrder(Lanes low, Lanes high) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// Thirty-two pixels of one row: 96 bytes at out.
TORV_AVX2 void ConvertThirtyTwo(const uint8_t* luma, const ChromaTerms& low,
                                const ChromaTerms& high, uint8_t* out) {
    Lanes blue[2], green[2], red[2];
    for (int half = 0; half < 2; ++half) {
        const Lanes samples = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 16 * half)));
        const Lanes difference = _mm256_sub_epi16(samples, Splat(LumaOffset));
        const Lanes scaled = _mm256_slli_epi16(difference, 7);
        const Lanes negative = _mm256_srai_epi16(difference, 15);
        const ChromaTerms& c = half == 0 ? low : high;
        blue[half] = _mm256_add_epi16(LumaTerm(scaled, negative, LumaBlueFactor), c.blue);
        green[half] = _mm256_add_epi16(LumaTerm(scaled, negative, LumaGreenFactor), c.green);
        red[half] = _mm256_add_epi16(LumaTerm(scaled, negative, LumaRedFactor), c.red);
    }
    const Lanes b = PackInOrder(blue[0], blue[1]), g = PackInOrder(green[0], green[1]),
                r = PackInOrder(red[0], red[1]);
    Lanes parts[3];  // per 128-bit lane: bytes 0-15, 16-31, 32-47 of its sixteen pixels
    for (int i = 0; i < 3; ++i)
        parts[i] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, Masks.blue[i]),
                                                   _mm256_shuffle_epi8(g, Masks.green[i])),
                                   _mm256_shuffle_epi8(r, Masks.red[i]));
    auto* target = reinterpret_cast<Lanes*>(out);
    _mm256_storeu_si256(target, _mm256_permute2x128_si256(parts[0], parts[1], 0x20));
    _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(parts[2], parts[0], 0x30));
    _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(parts[1], parts[2], 0x31));
}

TORV_AVX2 void ConvertColourAvx2(DecoderContext& context) {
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
            ChromaTerms low, high;
            ChromaTermsOf(blue + chromaRow + x / 2, red + chromaRow + x / 2, low, high);
            for (int i = 0; i < 2; ++i) ConvertThirtyTwo(rows[i] + x, low, high, out[i] + 3 * x);
        }
    }
}

}  // namespace

void AddAvx2Kernels(DecoderKernels& kernels) { kernels.convertColour = ConvertColourAvx2; }

}  // namespace vindel
