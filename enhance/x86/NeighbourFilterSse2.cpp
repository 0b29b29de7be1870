#include <emmintrin.h>

#include "EnhanceKernelsX86.h"
#include "FilterBand.h"
#include "VectorFilterRow.h"
#include "x86/VectorOpsSse2.h"

namespace torv::sse2 {
namespace {

// SSE2 has neither a 32-bit minimum nor a blend: both are masks and logic here.
struct FilterOps : simd::Sse2Ops {
    using Mask = __m128i;  // lanes of all ones or all zeros
    static constexpr int Lanes = 4;
    static void StoreQuads(Vector quads, uint8_t* bgr) {
        alignas(16) Quad lanes[Lanes];
        _mm_store_si128(reinterpret_cast<Vector*>(lanes), quads);
        FromQuads(lanes, Lanes, bgr);
    }
    // The last lane of earlier, then every lane of later but its last.
    static Vector FollowOn(Vector earlier, Vector later) {
        return _mm_or_si128(_mm_slli_si128(later, 4), _mm_srli_si128(earlier, 12));
    }
    static Vector MultiplyAddTo16(Vector sum, Vector a, Vector b) {
        return _mm_add_epi32(sum, _mm_madd_epi16(a, b));
    }
    static Mask Greater32(Vector a, Vector b) { return _mm_cmpgt_epi32(a, b); }
    static Mask Negative(Vector v) { return _mm_srai_epi32(v, 31); }
    static Vector Choose(Mask mask, Vector ifSet, Vector ifClear) {
        return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
    }
    static Vector Min32(Vector a, Vector b) { return Choose(Greater32(a, b), b, a); }
};

}  // namespace

void FilterRow(const FilterRowInput& input, uint8_t* target) {
    VectorFilterRow<FilterOps>(input, target);
}

}  // namespace torv::sse2
