#include <immintrin.h>

#include "Avx2Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorSaturation.h"
#include "x86/VectorOpsAvx2.h"

namespace torv::avx2 {
namespace {

struct SaturationOps : simd::Avx2Ops {
    static constexpr int Lanes = 8;
    static Vector LoadQuads(const uint8_t* bgr) { return avx2::LoadQuads(bgr); }
    static void StoreQuads(Vector quads, uint8_t* bgr) { avx2::StoreQuads(quads, bgr); }
    static Vector Table(const std::array<int32_t, 8>& entries) { return Load(entries.data()); }
    // The entry of table that the low three bits of each lane of index pick.
    static Vector Entry(Vector table, Vector index) {
        return _mm256_permutevar8x32_epi32(table, index);
    }
    // value where a > b, else 0.
    static Vector WhereGreater32(Vector a, Vector b, Vector value) {
        return _mm256_and_si256(_mm256_cmpgt_epi32(a, b), value);
    }
    static Vector ZeroWhereZero(Vector test, Vector v) {
        return _mm256_andnot_si256(_mm256_cmpeq_epi32(test, _mm256_setzero_si256()), v);
    }
    // Truncated quotient of non-negative integers below 2^16 by divisors from 1 to 255:
    // the correctly rounded single-precision quotient lies too far from the next whole
    // number to round up to it.
    static Vector Quotient(Vector dividend, Vector divisor) {
        return _mm256_cvttps_epi32(
            _mm256_div_ps(_mm256_cvtepi32_ps(dividend), _mm256_cvtepi32_ps(divisor)));
    }
};

}  // namespace

void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels) {
    VectorBoostSaturation<SaturationOps>(source, destination, pixels);
}

}  // namespace torv::avx2
