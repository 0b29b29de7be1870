// The neighbour filter's vector operations that AVX2 and AVX-512 on 256-bit registers do
// alike; each set's ops type adds the rest. Included only by kernel sources built with
// at least AVX2, so it lives in an unnamed namespace of each.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace torv {
namespace {

struct FilterOps256 {
    using Vector = __m256i;
    static constexpr int Lanes = 8;
    static Vector Load(const void* at) {
        return _mm256_loadu_si256(static_cast<const Vector*>(at));
    }
    static void Store(void* at, Vector v) { _mm256_storeu_si256(static_cast<Vector*>(at), v); }
    static Vector Splat(int32_t value) { return _mm256_set1_epi32(value); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    template <int N>
    static Vector ShiftRight32(Vector v) {
        return _mm256_srli_epi32(v, N);
    }
    template <int N>
    static Vector ShiftLeft16(Vector v) {
        return _mm256_slli_epi16(v, N);
    }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Subtract16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    static Vector MultiplyLow16(Vector a, Vector b) { return _mm256_mullo_epi16(a, b); }
    static Vector MultiplyAdd16(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
    static Vector Min32(Vector a, Vector b) { return _mm256_min_epi32(a, b); }
};

}  // namespace
}  // namespace torv
