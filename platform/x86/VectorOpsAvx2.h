// The operations of the AVX2 kernels on 256-bit registers, shared by the decoder and the
// enhancements, named as in VectorOpsSse2.h. Most work within each 128-bit block, as
// noted.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace torv::simd {
namespace {

struct Avx2Ops {
    using Vector = __m256i;
    static constexpr int Bytes = 32;

    static Vector Load(const void* at) {
        return _mm256_loadu_si256(static_cast<const Vector*>(at));
    }
    static void Store(void* at, Vector v) { _mm256_storeu_si256(static_cast<Vector*>(at), v); }
    static Vector Zero() { return _mm256_setzero_si256(); }
    static Vector Broadcast16(int value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
    static Vector Broadcast32(int32_t value) { return _mm256_set1_epi32(value); }

    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Add32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
    static Vector AddSaturate16(Vector a, Vector b) { return _mm256_adds_epi16(a, b); }
    static Vector Subtract16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector Subtract32(Vector a, Vector b) { return _mm256_sub_epi32(a, b); }
    static Vector SubtractSaturate16(Vector a, Vector b) { return _mm256_subs_epi16(a, b); }
    static Vector Abs16(Vector v) { return _mm256_abs_epi16(v); }
    static Vector Max32(Vector a, Vector b) { return _mm256_max_epi32(a, b); }
    static Vector Min32(Vector a, Vector b) { return _mm256_min_epi32(a, b); }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
    static Vector MultiplyHighUnsigned16(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
    // Adjacent products of 16-bit lanes added into 32-bit lanes.
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }

    // Doubling by an add gives the same lanes, and more of the processor can add than shift.
    template <int N>
    static Vector ShiftLeft16(Vector v) {
        if constexpr (N == 1)
            return _mm256_add_epi16(v, v);
        else
            return _mm256_slli_epi16(v, N);
    }
    template <int N>
    static Vector ShiftLeft32(Vector v) {
        return _mm256_slli_epi32(v, N);
    }
    template <int N>
    static Vector ShiftRightArithmetic16(Vector v) {
        return _mm256_srai_epi16(v, N);
    }
    template <int N>
    static Vector ShiftRightLogical16(Vector v) {
        return _mm256_srli_epi16(v, N);
    }
    template <int N>
    static Vector ShiftRightLogical32(Vector v) {
        return _mm256_srli_epi32(v, N);
    }

    // Within each 128-bit block: bytes picked by index (an index with its top bit set
    // gives 0), and the low or the high halves of a and b, lane by lane, packed back to
    // bytes with unsigned saturation, a's lanes first.
    static Vector Shuffle8(Vector v, Vector indices) { return _mm256_shuffle_epi8(v, indices); }
    static Vector InterleaveLow8(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
    static Vector InterleaveHigh8(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
    static Vector InterleaveLow16(Vector a, Vector b) { return _mm256_unpacklo_epi16(a, b); }
    static Vector InterleaveHigh16(Vector a, Vector b) { return _mm256_unpackhi_epi16(a, b); }
    static Vector InterleaveLow32(Vector a, Vector b) { return _mm256_unpacklo_epi32(a, b); }
    static Vector InterleaveHigh32(Vector a, Vector b) { return _mm256_unpackhi_epi32(a, b); }
    static Vector InterleaveLow64(Vector a, Vector b) { return _mm256_unpacklo_epi64(a, b); }
    static Vector InterleaveHigh64(Vector a, Vector b) { return _mm256_unpackhi_epi64(a, b); }
    static Vector PackUnsignedSaturate16(Vector a, Vector b) { return _mm256_packus_epi16(a, b); }
};

}  // namespace
}  // namespace torv::simd
