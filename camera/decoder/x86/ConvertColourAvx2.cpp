// Colour conversion with AVX2: thirty-two pixels of a row per step, the blue, green, red
// interleave by byte shuffles within 128-bit halves.
#include <immintrin.h>

#include "ColourFactors.h"
#include "ColourSteps.h"
#include "DecoderKernelsX86.h"
#include "x86/VectorOpsAvx2.h"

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

struct ColourOps : torv::simd::Avx2Ops {
    static constexpr int Step = 32;
    // value with the sign of K d, for a factor K negative or not; 0 where d is.
    static Vector WithSignOfProduct(Vector value, Vector d, bool negativeFactor) {
        return _mm256_sign_epi16(value, negativeFactor ? Subtract16(Zero(), d) : d);
    }
    static Vector WidenHalfStep(const uint8_t* at) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    static bool AnyBelowLumaOffset(Vector bytes) {
        const Vector below =
            _mm256_subs_epu8(_mm256_set1_epi8(static_cast<int8_t>(LumaOffset)), bytes);
        return !_mm256_testz_si256(below, below);
    }
    static Vector Mask(const int8_t (&bytes)[32]) {
        return _mm256_load_si256(reinterpret_cast<const Vector*>(bytes));
    }
    static void StoreInterleaved(Vector b, Vector g, Vector r, uint8_t* out) {
        Vector parts[3];  // per 128-bit lane: bytes 0-15, 16-31, 32-47 of its sixteen pixels
        for (int i = 0; i < 3; ++i)
            parts[i] = Or(Or(Shuffle8(b, Mask(Masks.blue[i])), Shuffle8(g, Mask(Masks.green[i]))),
                          Shuffle8(r, Mask(Masks.red[i])));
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

void ConvertColour(DecoderContext& context) { ColourSteps<ColourOps>::ConvertColour(context); }

}  // namespace avx2
}  // namespace vindel
