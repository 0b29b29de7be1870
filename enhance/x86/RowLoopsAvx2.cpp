/*
 * AVX2 versions of the enlargement's row kernels, eight quads or 32 bytes a vector. The two
 * averages run the shared vector loops with RowOps, Interleave runs the shared loop, and ToQuads
 * converts eight pixels a vector. Rows shorter than one vector go to the scalar code.
 */
#include <immintrin.h>

#include "Avx2Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorRowLoops.h"
#include "x86/VectorOpsAvx2.h"

namespace torv::avx2 {
namespace {

struct RowOps : simd::Avx2Ops {
    // Multiplying each unsigned byte by one and adding neighbours gives byte 2k plus byte 2k+1 in
    // each 16-bit lane, at most 510, so nothing saturates.
    static Vector AddBytePairs(Vector v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi8(1)); }
};

}  // namespace

void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out) {
    VectorAverageOf4<RowOps>(a, b, c, d, count, out);
}

void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out) {
    VectorAverageOf8<RowOps>(rows, count, out);
}

void Interleave(const Quad* even, const Quad* odd, int count, Quad* target) {
    InterleaveLoop(even, odd, count, target);
}

void ToQuads(const uint8_t* bgr, int count, Quad* quads) {
    VectorsToRowEnd<8>(
        count, [&](int x) { RowOps::Store(quads + x, LoadQuads(bgr + 3 * x)); },
        [&] { plain::ToQuads(bgr, count, quads); });
}

}  // namespace torv::avx2
