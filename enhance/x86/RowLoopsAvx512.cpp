/*
 * AVX-512 versions of the enlargement's row kernels, sixteen quads a vector. The averages run the
 * shared vector loops with RowOps. Interleave and ToQuads run whole vectors through
 * VectorsToRowEnd, whose last vector ends at count. Rows shorter than one vector go to the scalar
 * code.
 */
#include <immintrin.h>

#include "Avx512Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorRowLoops.h"
#include "x86/VectorOpsAvx512.h"

namespace torv::avx512 {
namespace {

struct RowOps : simd::Avx512Ops {
    static Vector AddBytePairs(Vector v) { return _mm512_maddubs_epi16(v, _mm512_set1_epi8(1)); }
};

constexpr int Lanes = 16;  // quads in a vector

}  // namespace

void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out) {
    VectorAverageOf4<RowOps>(a, b, c, d, count, out);
}

void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out) {
    VectorAverageOf8<RowOps>(rows, count, out);
}

void Interleave(const Quad* even, const Quad* odd, int count, Quad* target) {
    // Indices 0 to 15 pick from evens and 16 to 31 from odds, so first alternates quads 0 to 7 of
    // each and second alternates quads 8 to 15.
    const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i second =
        _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const auto pairs = [&](int x) {
        const __m512i evens = _mm512_loadu_si512(even + x);
        const __m512i odds = _mm512_loadu_si512(odd + x);
        _mm512_storeu_si512(target + 2 * x, _mm512_permutex2var_epi32(evens, first, odds));
        // Each vector of inputs gives two vectors of output, so output position 2x is where x's
        // pairs start.
        _mm512_storeu_si512(target + 2 * x + Lanes, _mm512_permutex2var_epi32(evens, second, odds));
    };
    VectorsToRowEnd<Lanes>(count, pairs, [&] { plain::Interleave(even, odd, count, target); });
}

void ToQuads(const uint8_t* bgr, int count, Quad* quads) {
    VectorsToRowEnd<Lanes>(
        count, [&](int x) { RowOps::Store(quads + x, LoadQuads(bgr + 3 * x)); },
        [&] { plain::ToQuads(bgr, count, quads); });
}

}  // namespace torv::avx512
