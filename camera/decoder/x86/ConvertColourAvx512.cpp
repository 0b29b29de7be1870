// Colour conversion with AVX-512: sixty-four pixels of a row per step. The byte permutes
// of VBMI take any byte of two registers, so each 64-byte part of the blue, green, red
// interleave takes two of them, where byte shuffles within 128-bit halves take three
// shuffles and two ors per 16 bytes.
#include <immintrin.h>

#include <array>

#include "ColourFactors.h"
#include "ColourSteps.h"
#include "DecoderKernelsX86.h"
#include "x86/VectorOpsAvx512.h"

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

struct ColourOps : torv::simd::Avx512Ops {
    static constexpr int Step = 64;
    // value with the sign of K d, for a factor K negative or not; value is 0 where d is.
    static Vector WithSignOfProduct(Vector value, Vector d, bool negativeFactor) {
        const __mmask32 negative = negativeFactor ? _mm512_cmpgt_epi16_mask(d, Zero())
                                                  : _mm512_cmplt_epi16_mask(d, Zero());
        return _mm512_mask_sub_epi16(value, negative, Zero(), value);
    }
    static Vector WidenHalfStep(const uint8_t* at) {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    }
    static bool AnyBelowLumaOffset(Vector bytes) {
        return _mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(LumaOffset)) != 0;
    }
    static void StoreInterleaved(Vector b, Vector g, Vector r, uint8_t* out) {
        for (int part = 0; part < 3; ++part) {
            const PartPermute& permute = PartPermutes[part];
            const Vector blueGreen = _mm512_permutex2var_epi8(b, Load(permute.blueGreen.data()), g);
            Store(out + 64 * part, _mm512_mask_permutexvar_epi8(blueGreen, permute.redBytes,
                                                                Load(permute.red.data()), r));
        }
    }
};

}  // namespace

namespace avx512 {

void ConvertColour(DecoderContext& context) { ColourSteps<ColourOps>::ConvertColour(context); }

}  // namespace avx512
}  // namespace vindel
