// The operations of the SSE2 kernels on 128-bit registers, shared by the decoder and the
// enhancements: each name says what it does and the width of the lanes it works on, and
// a kernel's own operations derive from this set. Internal linkage keeps each source's
// copy, built with that source's instruction set, to itself.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace torv::simd {
namespace {

struct Sse2Ops {
    using Vector = __m128i;
    static constexpr int Bytes = 16;

    static Vector Load(const void* at) { return _mm_loadu_si128(static_cast<const Vector*>(at)); }
    static void Store(void* at, Vector v) { _mm_storeu_si128(static_cast<Vector*>(at), v); }
    static Vector Broadcast16(int value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }
    static Vector Broadcast32(int32_t value) { return _mm_set1_epi32(value); }

    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector AddSaturate16(Vector a, Vector b) { return _mm_adds_epi16(a, b); }
    static Vector Subtract16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    static Vector SubtractSaturate16(Vector a, Vector b) { return _mm_subs_epi16(a, b); }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm_mullo_epi16(a, b); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
    // Adjacent products of 16-bit lanes added into 32-bit lanes.
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm_madd_epi16(a, b); }

    // Doubling by an add gives the same lanes, and more of the processor can add than shift.
    template <int N>
    static Vector ShiftLeft16(Vector v) {
        if constexpr (N == 1)
            return _mm_add_epi16(v, v);
        else
            return _mm_slli_epi16(v, N);
    }
    template <int N>
    static Vector ShiftRightArithmetic16(Vector v) {
        return _mm_srai_epi16(v, N);
    }
    template <int N>
    static Vector ShiftRightLogical32(Vector v) {
        return _mm_srli_epi32(v, N);
    }

    // Within each 128-bit block, the low or the high halves of a and b, lane by lane.
    static Vector InterleaveLow16(Vector a, Vector b) { return _mm_unpacklo_epi16(a, b); }
    static Vector InterleaveHigh16(Vector a, Vector b) { return _mm_unpackhi_epi16(a, b); }
    static Vector InterleaveLow32(Vector a, Vector b) { return _mm_unpacklo_epi32(a, b); }
    static Vector InterleaveHigh32(Vector a, Vector b) { return _mm_unpackhi_epi32(a, b); }
    static Vector InterleaveLow64(Vector a, Vector b) { return _mm_unpacklo_epi64(a, b); }
    static Vector InterleaveHigh64(Vector a, Vector b) { return _mm_unpackhi_epi64(a, b); }
};

}  // namespace
}  // namespace torv::simd
