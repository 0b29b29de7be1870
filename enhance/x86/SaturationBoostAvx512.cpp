#include <immintrin.h>

#include "Avx512Quads.h"
#include "EnhanceKernelsX86.h"
#include "VectorSaturation.h"
#include "x86/VectorOpsAvx512.h"

namespace torv::avx512 {
namespace {

// Sixteen pixels a vector; a byte permute moves them between their 48 bytes and quads.
struct SaturationOps : simd::Avx512Ops {
    static constexpr int Lanes = 16;
    static Vector LoadQuads(const uint8_t* bgr) { return avx512::LoadQuads(bgr); }
    static void StoreQuads(Vector quads, uint8_t* bgr) { avx512::StoreQuads(quads, bgr); }
    static Vector Table(const std::array<int32_t, 8>& e) {
        return _mm512_setr_epi32(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[0], e[1], e[2],
                                 e[3], e[4], e[5], e[6], e[7]);
    }
    // The table holds its eight entries twice, so the permute's fourth index bit does not
    // matter.
    static Vector Entry(Vector table, Vector index) {
        return _mm512_permutexvar_epi32(index, table);
    }
    static Vector WhereGreater32(Vector a, Vector b, Vector value) {
        return _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(a, b), value);
    }
    static Vector ZeroWhereZero(Vector test, Vector v) {
        return _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(test, test), v);
    }
    // As in the AVX2 kernel: the correctly rounded quotient truncates to the exact one.
    static Vector Quotient(Vector dividend, Vector divisor) {
        return _mm512_cvttps_epi32(
            _mm512_div_ps(_mm512_cvtepi32_ps(dividend), _mm512_cvtepi32_ps(divisor)));
    }
};

}  // namespace

void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels) {
    VectorBoostSaturation<SaturationOps>(source, destination, pixels);
}

}  // namespace torv::avx512
