#include <immintrin.h>

#include "FilterOps256.h"
#include "VectorFilterRow.h"
#include "X86Kernels.h"

namespace torv::avx512 {
namespace {

// AVX-512 on 256-bit registers, which keep the clock where 512-bit ones would lower it:
// comparisons into mask registers make a blend one instruction, and two-source permutes
// and the dot-product accumulation each take one where AVX2 takes two.
struct Avx512 : FilterOps256 {
    using Mask = __mmask8;
    static void StoreQuads(Vector quads, uint8_t* bgr) {
        const Vector pack =
            _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25,
                             26, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0);
        const __mmask32 packed = 0x00FFFFFF;  // 8 pixels of 3 bytes
        _mm256_mask_storeu_epi8(bgr, packed, _mm256_maskz_permutexvar_epi8(packed, pack, quads));
    }
    // The last lane of earlier, then every lane of later but its last.
    static Vector FollowOn(Vector earlier, Vector later) {
        return _mm256_permutex2var_epi32(earlier, _mm256_setr_epi32(7, 8, 9, 10, 11, 12, 13, 14),
                                         later);
    }
    static Vector MultiplyAddTo16(Vector sum, Vector a, Vector b) {
        return _mm256_dpwssd_epi32(sum, a, b);
    }
    static Mask Greater32(Vector a, Vector b) { return _mm256_cmpgt_epi32_mask(a, b); }
    static Mask Negative(Vector v) { return _mm256_movepi32_mask(v); }
    static Vector Choose(Mask mask, Vector ifSet, Vector ifClear) {
        return _mm256_mask_blend_epi32(mask, ifClear, ifSet);
    }
};

}  // namespace

void FilterRow(const FilterRowInput& input, uint8_t* target) {
    VectorFilterRow<Avx512>(input, target);
}

}  // namespace torv::avx512
