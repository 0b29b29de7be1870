#include <immintrin.h>

#include "Avx2Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorSaturation.h"

namespace torv::avx2 {
namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr int Lanes = 8;
    static Vector LoadQuads(const uint8_t* bgr) { return avx2::LoadQuads(bgr); }
    static void StoreQuads(Vector quads, uint8_t* bgr) { avx2::StoreQuads(quads, bgr); }
    static Vector Splat(int32_t value) { return _mm256_set1_epi32(value); }
    static Vector Table(const std::array<int32_t, 8>& entries) {
        return _mm256_loadu_si256(reinterpret_cast<const Vector*>(entries.data()));
    }
    // The entry of table that the low three bits of each lane of index pick.
    static Vector Entry(Vector table, Vector index) {
        return _mm256_permutevar8x32_epi32(table, index);
    }
    static Vector ShuffleBytes(Vector v, Vector positions) {
        return _mm256_shuffle_epi8(v, positions);
    }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    template <int N>
    static Vector ShiftRight32(Vector v) {
        return _mm256_srli_epi32(v, N);
    }
    template <int N>
    static Vector ShiftLeft32(Vector v) {
        return _mm256_slli_epi32(v, N);
    }
    static Vector Add32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
    static Vector Subtract32(Vector a, Vector b) { return _mm256_sub_epi32(a, b); }
    static Vector Max32(Vector a, Vector b) { return _mm256_max_epi32(a, b); }
    static Vector Min32(Vector a, Vector b) { return _mm256_min_epi32(a, b); }
    // value where a > b, else 0.
    static Vector WhereGreater32(Vector a, Vector b, Vector value) {
        return _mm256_and_si256(_mm256_cmpgt_epi32(a, b), value);
    }
    static Vector ZeroWhereZero(Vector test, Vector v) {
        return _mm256_andnot_si256(_mm256_cmpeq_epi32(test, _mm256_setzero_si256()), v);
    }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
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
    VectorBoostSaturation<Avx2>(source, destination, pixels);
}

}  // namespace torv::avx2
