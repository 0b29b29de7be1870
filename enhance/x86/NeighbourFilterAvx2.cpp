#include <immintrin.h>

#include "Avx2Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorFilterRow.h"
#include "x86/VectorOpsAvx2.h"

namespace torv::avx2 {
namespace {

struct FilterOps : simd::Avx2Ops {
    static constexpr int Lanes = 8;
    using Mask = __m256i;  // lanes with their top bit set
    static void StoreQuads(Vector quads, uint8_t* bgr) { avx2::StoreQuads(quads, bgr); }
    // The last lane of earlier, then every lane of later but its last.
    static Vector FollowOn(Vector earlier, Vector later) {
        return _mm256_alignr_epi8(later, _mm256_permute2x128_si256(earlier, later, 0x21), 12);
    }
    static Vector MultiplyAddTo16(Vector sum, Vector a, Vector b) {
        return _mm256_add_epi32(sum, _mm256_madd_epi16(a, b));
    }
    static Mask Greater32(Vector a, Vector b) { return _mm256_cmpgt_epi32(a, b); }
    static Mask Negative(Vector v) { return v; }
    // The blend by each lane's top bit spares the comparison for a sign.
    static Vector Choose(Mask mask, Vector ifSet, Vector ifClear) {
        return _mm256_castps_si256(_mm256_blendv_ps(
            _mm256_castsi256_ps(ifClear), _mm256_castsi256_ps(ifSet), _mm256_castsi256_ps(mask)));
    }
};

}  // namespace

void FilterRow(const FilterRowInput& input, uint8_t* target) {
    VectorFilterRow<FilterOps>(input, target);
}

}  // namespace torv::avx2
