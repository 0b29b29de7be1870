// The operations of the AVX-512 kernels on 512-bit registers, shared by the decoder and the
// enhancements, named as in VectorOpsSse2.h. Most work within each 128-bit block, as
// noted.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace torv::simd {
namespace {

struct Avx512Ops {
    using Vector = __m512i;
    static constexpr int Bytes = 64;

    static Vector Load(const void* at) { return _mm512_loadu_si512(at); }
    static void Store(void* at, Vector v) { _mm512_storeu_si512(at, v); }
    static Vector Zero() { return _mm512_setzero_si512(); }
    static Vector Broadcast16(int value) { return _mm512_set1_epi16(static_cast<int16_t>(value)); }
    static Vector Broadcast32(int32_t value) { return _mm512_set1_epi32(value); }

    static Vector And(Vector a, Vector b) { return _mm512_and_si512(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
    static Vector Add32(Vector a, Vector b) { return _mm512_add_epi32(a, b); }
    static Vector Subtract16(Vector a, Vector b) { return _mm512_sub_epi16(a, b); }
    static Vector Subtract32(Vector a, Vector b) { return _mm512_sub_epi32(a, b); }
    static Vector Abs16(Vector v) { return _mm512_abs_epi16(v); }
    static Vector Max32(Vector a, Vector b) { return _mm512_max_epi32(a, b); }
    static Vector Min32(Vector a, Vector b) { return _mm512_min_epi32(a, b); }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm512_mullo_epi16(a, b); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm512_mulhi_epi16(a, b); }
    static Vector MultiplyHighUnsigned16(Vector a, Vector b) { return _mm512_mulhi_epu16(a, b); }
    // Adjacent products of 16-bit lanes added into 32-bit lanes.
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm512_madd_epi16(a, b); }

    // Doubling by an add gives the same lanes, and more of the processor can add than shift.
    template <int N>
    static Vector ShiftLeft16(Vector v) {
        if constexpr (N == 1)
            return _mm512_add_epi16(v, v);
        else
            return _mm512_slli_epi16(v, N);
    }
    template <int N>
    static Vector ShiftLeft32(Vector v) {
        return _mm512_slli_epi32(v, N);
    }
    template <int N>
    static Vector ShiftRightArithmetic16(Vector v) {
        return _mm512_srai_epi16(v, N);
    }
    template <int N>
    static Vector ShiftRightLogical16(Vector v) {
        return _mm512_srli_epi16(v, N);
    }
    template <int N>
    static Vector ShiftRightLogical32(Vector v) {
        return _mm512_srli_epi32(v, N);
    }

    // Within each 128-bit block: bytes picked by index (an index with its top bit set
    // gives 0), and the low or the high halves of a and b, lane by lane, packed back to
    // bytes with unsigned saturation, a's lanes first.
    static Vector Shuffle8(Vector v, Vector indices) { return _mm512_shuffle_epi8(v, indices); }
    static Vector InterleaveLow8(Vector a, Vector b) { return _mm512_unpacklo_epi8(a, b); }
    static Vector InterleaveHigh8(Vector a, Vector b) { return _mm512_unpackhi_epi8(a, b); }
    static Vector PackUnsignedSaturate16(Vector a, Vector b) { return _mm512_packus_epi16(a, b); }
};

}  // namespace
}  // namespace torv::simd
