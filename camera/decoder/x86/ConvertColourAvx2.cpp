// Colour conversion with AVX2: thirty-two pixels of a row per step, the blue, green, red
// interleave by byte shuffles within 128-bit halves.
#include <immintrin.h>

#include "ColourFactors.h"
#include "ColourSteps.h"
#include "DecoderKernelsX86.h"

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

struct Avx2ColourOps {
    using Lanes = __m256i;
    static constexpr int Step = 32;
    static Lanes Splat(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
    static Lanes Zero() { return _mm256_setzero_si256(); }
    static Lanes And(Lanes a, Lanes b) { return _mm256_and_si256(a, b); }
    static Lanes Add(Lanes a, Lanes b) { return _mm256_add_epi16(a, b); }
    static Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_epi16(a, b); }
    static Lanes Abs(Lanes a) { return _mm256_abs_epi16(a); }
    template <int N>
    static Lanes ShiftLeft(Lanes a) {
        return _mm256_slli_epi16(a, N);
    }
    template <int N>
    static Lanes ShiftRightLogical(Lanes a) {
        return _mm256_srli_epi16(a, N);
    }
    template <int N>
    static Lanes ShiftRightArithmetic(Lanes a) {
        return _mm256_srai_epi16(a, N);
    }
    static Lanes MultiplyHigh(Lanes a, Lanes b) { return _mm256_mulhi_epi16(a, b); }
    static Lanes MultiplyHighUnsigned(Lanes a, Lanes b) { return _mm256_mulhi_epu16(a, b); }
    // value with the sign of K d, for a factor K negative or not; 0 where d is.
    static Lanes WithSignOfProduct(Lanes value, Lanes d, bool negativeFactor) {
        return _mm256_sign_epi16(value, negativeFactor ? Sub(Zero(), d) : d);
    }
    static Lanes PackUnsigned(Lanes a, Lanes b) { return _mm256_packus_epi16(a, b); }
    static Lanes LoadStep(const uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const Lanes*>(at));
    }
    static Lanes WidenHalfStep(const uint8_t* at) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    static bool AnyBelowLumaOffset(Lanes bytes) {
        const Lanes below =
            _mm256_subs_epu8(_mm256_set1_epi8(static_cast<int8_t>(LumaOffset)), bytes);
        return !_mm256_testz_si256(below, below);
    }
    static Lanes Mask(const int8_t (&bytes)[32]) {
        return _mm256_load_si256(reinterpret_cast<const Lanes*>(bytes));
    }
    static void StoreInterleaved(Lanes b, Lanes g, Lanes r, uint8_t* out) {
        Lanes parts[3];  // per 128-bit lane: bytes 0-15, 16-31, 32-47 of its sixteen pixels
        for (int i = 0; i < 3; ++i)
            parts[i] =
                _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, Mask(Masks.blue[i])),
                                                _mm256_shuffle_epi8(g, Mask(Masks.green[i]))),
                                _mm256_shuffle_epi8(r, Mask(Masks.red[i])));
        // Sixteen bytes at a time: the upper halves go straight from the register to
        // memory, which keeps them off the shuffle port.
        for (int i = 0; i < 3; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i),
                             _mm256_castsi256_si128(parts[i]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * i),
                             _mm256_extracti128_si256(parts[i], 1));
        }
    }
};

}  // namespace

namespace avx2 {

void ConvertColour(DecoderContext& context) { ColourSteps<Avx2ColourOps>::ConvertColour(context); }

}  // namespace avx2
}  // namespace vindel
