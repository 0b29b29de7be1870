#include <immintrin.h>

#include "Avx512Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorFilterRow.h"
#include "x86/VectorOpsAvx512.h"

namespace torv::avx512 {
namespace {

// Sixteen pixels a vector. The filter is mostly adds, compares and blends, which keep
// the clock on 512-bit registers; comparisons into mask registers make a blend one
// instruction, and the two-source permute, the dot-product accumulation and the masked
// byte store each take one where AVX2 takes two.
struct FilterOps : simd::Avx512Ops {
    using Mask = __mmask16;
    static constexpr int Lanes = 16;
    static void StoreQuads(Vector quads, uint8_t* bgr) { avx512::StoreQuads(quads, bgr); }
    // The last lane of earlier, then every lane of later but its last.
    static Vector FollowOn(Vector earlier, Vector later) {
        return _mm512_permutex2var_epi32(
            earlier,
            _mm512_setr_epi32(15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30),
            later);
    }
    static Vector MultiplyAddTo16(Vector sum, Vector a, Vector b) {
        return _mm512_dpwssd_epi32(sum, a, b);
    }
    static Mask Greater32(Vector a, Vector b) { return _mm512_cmpgt_epi32_mask(a, b); }
    static Mask Negative(Vector v) { return _mm512_movepi32_mask(v); }
    static Vector Choose(Mask mask, Vector ifSet, Vector ifClear) {
        return _mm512_mask_blend_epi32(mask, ifClear, ifSet);
    }
};

}  // namespace

void FilterRow(const FilterRowInput& input, uint8_t* target) {
    VectorFilterRow<FilterOps>(input, target);
}

}  // namespace torv::avx512
