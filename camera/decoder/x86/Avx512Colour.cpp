// Colour conversion with AVX-512: sixty-four pixels of a row per step, split into even
// and odd pixels as the AVX2 kernel does. The byte permutes of VBMI take any byte of two
// registers, so each 64-byte part of the blue, green, red interleave takes two of them,
// where byte shuffles within 128-bit halves take three shuffles and two ors per 16 bytes.
#include <immintrin.h>

#include <array>

#include "ColourFactors.h"
#include "X86Kernels.h"

namespace vindel {
namespace {

// After packing, byte k of each 128-bit half h of the blue, green and red registers
// holds pixel 16h + 2k (k < 8) or 16h + 2(k - 8) + 1 of the sixty-four.
constexpr int PackedByte(int pixel) {
    const int inHalf = pixel % 16;
    return 16 * (pixel / 16) + (inHalf % 2 == 0 ? inHalf / 2 : 8 + inHalf / 2);
}

// For output part `part` (bytes 64 part to 64 part + 63 of the row's 192): the index
// into blue (0-63) or green (64-127) for the first permute, and into red for the
// second, which replaces the bytes in redBytes.
struct PartPermute {
    std::array<uint8_t, 64> blueGreen;
    std::array<uint8_t, 64> red;
    uint64_t redBytes;
};

constexpr std::array<PartPermute, 3> MakePartPermutes() {
    std::array<PartPermute, 3> parts{};
    for (int part = 0; part < 3; ++part) {
        for (int n = 0; n < 64; ++n) {
            const int byte = 64 * part + n;
            const int source = PackedByte(byte / 3);
            const int channel = byte % 3;
            parts[part].blueGreen[n] = static_cast<uint8_t>(channel == 1 ? 64 + source : source);
            parts[part].red[n] = static_cast<uint8_t>(source);
            if (channel == 2) parts[part].redBytes |= uint64_t{1} << n;
        }
    }
    return parts;
}

constexpr std::array<PartPermute, 3> PartPermutes = MakePartPermutes();

}  // namespace
}  // namespace vindel

#include "Avx512Begin.h"

namespace vindel {
namespace {

using Lanes = __m512i;

Lanes Splat(int value) { return _mm512_set1_epi16(static_cast<int16_t>(value)); }

// A chroma term from the magnitude: the quotient, negated where K d is negative.
Lanes ChromaTerm(Lanes magnitude, Lanes difference, int factor) {
    const int size = factor < 0 ? -factor : factor;
    const Lanes quotient = _mm512_mulhi_epu16(magnitude, Splat(size << 6));
    const __mmask32 negative = factor < 0
                                   ? _mm512_cmpgt_epi16_mask(difference, _mm512_setzero_si512())
                                   : _mm512_cmplt_epi16_mask(difference, _mm512_setzero_si512());
    return _mm512_mask_sub_epi16(quotient, negative, _mm512_setzero_si512(), quotient);
}

struct ChromaTerms {
    Lanes blue, green, red;
};

// Thirty-two chroma samples less the offset.
Lanes ChromaDifference(const uint8_t* samples) {
    const Lanes wide =
        _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples)));
    return _mm512_sub_epi16(wide, Splat(ChromaOffset));
}

// Thirty-two chroma samples of each plane, as terms for the sixty-four pixels they
// cover: word w serves the even and the odd pixel of luma word w.
ChromaTerms ChromaTermsOf(const uint8_t* blueDifference, const uint8_t* redDifference) {
    const Lanes b = ChromaDifference(blueDifference), r = ChromaDifference(redDifference);
    const Lanes bMagnitude = _mm512_slli_epi16(_mm512_abs_epi16(b), 2);
    const Lanes rMagnitude = _mm512_slli_epi16(_mm512_abs_epi16(r), 2);
    return {ChromaTerm(bMagnitude, b, BlueDifferenceBlueFactor),
            _mm512_add_epi16(ChromaTerm(bMagnitude, b, BlueDifferenceGreenFactor),
                             ChromaTerm(rMagnitude, r, RedDifferenceGreenFactor)),
            ChromaTerm(rMagnitude, r, RedDifferenceRedFactor)};
}

Lanes Load(const std::array<uint8_t, 64>& bytes) { return _mm512_loadu_si512(bytes.data()); }

// Sixty-four pixels of one row: 192 bytes at out. The luma terms as in the AVX2 kernel.
template <bool BelowOffset>
void ConvertSixtyFour(Lanes bytes, const ChromaTerms& chroma, uint8_t* out) {
    Lanes blue[2], green[2], red[2];
    const Lanes halves[2] = {_mm512_and_si512(bytes, Splat(0xFF)), _mm512_srli_epi16(bytes, 8)};
    for (int half = 0; half < 2; ++half) {
        const Lanes difference = _mm512_sub_epi16(halves[half], Splat(LumaOffset));
        const Lanes scaled = _mm512_slli_epi16(difference, 7);
        const Lanes negative =
            BelowOffset ? _mm512_srai_epi16(difference, 15) : _mm512_setzero_si512();
        const auto term = [&](int factor) {
            const Lanes product = _mm512_mulhi_epi16(scaled, Splat(2 * factor));
            return BelowOffset ? _mm512_sub_epi16(product, negative) : product;
        };
        blue[half] = _mm512_add_epi16(term(LumaBlueFactor), chroma.blue);
        green[half] = _mm512_add_epi16(term(LumaGreenFactor), chroma.green);
        red[half] = _mm512_add_epi16(term(LumaRedFactor), chroma.red);
    }
    const Lanes b = _mm512_packus_epi16(blue[0], blue[1]),
                g = _mm512_packus_epi16(green[0], green[1]),
                r = _mm512_packus_epi16(red[0], red[1]);
    for (int part = 0; part < 3; ++part) {
        const PartPermute& permute = PartPermutes[part];
        const Lanes blueGreen = _mm512_permutex2var_epi8(b, Load(permute.blueGreen), g);
        _mm512_storeu_si512(
            out + 64 * part,
            _mm512_mask_permutexvar_epi8(blueGreen, permute.redBytes, Load(permute.red), r));
    }
}

}  // namespace

void ConvertColourAvx512(DecoderContext& context) {
    constexpr int Step = 64;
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
                const Lanes bytes = _mm512_loadu_si512(rows[i] + x);
                if (_mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(LumaOffset)) == 0)
                    ConvertSixtyFour<false>(bytes, chroma, out[i] + 3 * x);
                else
                    ConvertSixtyFour<true>(bytes, chroma, out[i] + 3 * x);
            }
        }
    }
}

}  // namespace vindel

#include "TargetRegionEnd.h"
