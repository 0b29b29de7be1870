#include <immintrin.h>

#include "Avx2Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorRowLoops.h"

namespace torv::avx2 {
namespace {

struct Avx2 {
    using Vector = __m256i;
    static constexpr int Bytes = 32;
    static Vector Load(const uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const Vector*>(at));
    }
    static void Store(uint8_t* at, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<Vector*>(at), v);
    }
    static Vector UnpackLow8(Vector a, Vector b) { return _mm256_unpacklo_epi8(a, b); }
    static Vector UnpackHigh8(Vector a, Vector b) { return _mm256_unpackhi_epi8(a, b); }
    static Vector AddBytePairs(Vector v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi8(1)); }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    template <int N>
    static Vector ShiftRight16(Vector v) {
        return _mm256_srli_epi16(v, N);
    }
    static Vector PackUnsigned16(Vector a, Vector b) { return _mm256_packus_epi16(a, b); }
};

}  // namespace

void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out) {
    VectorAverageOf4<Avx2>(a, b, c, d, count, out);
}

void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out) {
    VectorAverageOf8<Avx2>(rows, count, out);
}

void Interleave(const Quad* even, const Quad* odd, int count, Quad* target) {
    InterleaveLoop(even, odd, count, target);
}

void ToQuads(const uint8_t* bgr, int count, Quad* quads) {
    int x = 0;
    for (; x + 8 <= count; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(quads + x), LoadQuads(bgr + 3 * x));
    plain::ToQuads(bgr + 3 * x, count - x, quads + x);
}

}  // namespace torv::avx2
