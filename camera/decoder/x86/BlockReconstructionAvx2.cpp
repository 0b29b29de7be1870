// AVX2 kernels: the transform of two blocks at once, one in each 128-bit half, or of
// four in two sets of registers, with their stores.
#include <immintrin.h>

#include "DecoderKernelsX86.h"
#include "StreamFormat.h"
#include "TransformConstants.h"
#include "TransformSteps.h"
#include "x86/VectorOpsAvx2.h"

namespace vindel::avx2 {
namespace {

struct Ops : torv::simd::Avx2Ops {
    static Vector ColumnBiases() {
        const int16_t b0 = ColumnBias[0], b1 = ColumnBias[1], b2 = ColumnBias[2],
                      b3 = ColumnBias[3];
        return _mm256_setr_epi16(b0, b1, b2, b3, b0, b1, b2, b3, b0, b1, b2, b3, b0, b1, b2, b3);
    }
    // In each half, lanes 0-3 from left and lanes 4-7 from right.
    static Vector JoinHalves(Vector left, Vector right) {
        return _mm256_blend_epi32(left, right, 0xCC);
    }
};

using Vector = Ops::Vector;

// Row r of two blocks: the first in the low half.
Vector TwoRows(const int16_t* first, const int16_t* second, int r) {
    const auto row = [r](const int16_t* block) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(row(first)), row(second), 1);
}

// Results as stored samples: shifted, packed, clamped (on the bytes, which gives the
// same as on the words), two rows in each half's bytes. Each row's lanes are already in
// sample order. The transform's results lie within ±2048, so the level shift cannot wrap,
// and the plain add runs on more of the processor than the saturating one.
Vector StoredRows(Vector upper, Vector lower) {
    const Vector shift = _mm256_set1_epi16(LevelShift);
    const Vector bytes =
        _mm256_packus_epi16(_mm256_add_epi16(upper, shift), _mm256_add_epi16(lower, shift));
    return _mm256_min_epu8(_mm256_max_epu8(bytes, _mm256_set1_epi8(StoredMinimum)),
                           _mm256_set1_epi8(static_cast<int8_t>(StoredMaximum)));
}

// Always in line: called, it would take the rows through memory.
[[gnu::always_inline]] inline void StoreTwoBlocks(const PendingBlock& first,
                                                  const PendingBlock& second, const Vector rows[8],
                                                  std::span<const int32_t> blockPositions) {
    Vector samples[4];
    for (int y = 0; y < 8; y += 2) samples[y / 2] = StoredRows(rows[y], rows[y + 1]);
    const PendingBlock* blocks[2] = {&first, &second};
    for (int b = 0; b < 2; ++b) {
        // Taken before the stores, which the compiler must assume could change them.
        PlaneBuffer& plane = *blocks[b]->plane;
        uint8_t* corner = plane.pixels.data() + blockPositions[blocks[b]->blockNumber];
        const int16_t* offsets = plane.blockOffsets.data();
        for (int y = 0; y < 8; y += 2) {
            const __m128i pair = b == 0 ? _mm256_castsi256_si128(samples[y / 2])
                                        : _mm256_extracti128_si256(samples[y / 2], 1);
            // Entry 8y + 7 of the offsets is the leftmost sample of row y.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(corner + offsets[8 * y + 7]), pair);
            _mm_storeh_pd(reinterpret_cast<double*>(corner + offsets[8 * y + 15]),
                          _mm_castsi128_pd(pair));
        }
    }
}

// Row r of two blocks in each of rows[r], dequantised and prescaled; their coefficients
// are cleared.
[[gnu::always_inline]] inline void PrescaledRows(PendingBlock& first, PendingBlock& second,
                                                 Vector rows[8]) {
    for (int r = 0; r < 8; ++r) {
        const Vector dequantised =
            Ops::MultiplyLow16(TwoRows(first.coefficients.data(), second.coefficients.data(), r),
                               TwoRows(first.multipliers->data(), second.multipliers->data(), r));
        const Vector prescales = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(&PrescaleTable[8 * r])));
        rows[r] = Ops::MultiplyHigh16(dequantised, prescales);
    }
    for (PendingBlock* block : {&first, &second})
        for (int i = 0; i < 64; i += 16)
            _mm256_storeu_si256(reinterpret_cast<Vector*>(&block->coefficients[i]),
                                _mm256_setzero_si256());
}

}  // namespace

void ReconstructBlocks(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions) {
    const size_t done = transform::ReconstructInPairs<Ops, 2>(
        blocks, [](PendingBlock* two, Vector rows[8]) { PrescaledRows(two[0], two[1], rows); },
        [blockPositions](const PendingBlock* two, const Vector rows[8]) {
            StoreTwoBlocks(two[0], two[1], rows, blockPositions);
        });
    sse2::ReconstructBlocks(blocks.subspan(done), blockPositions);
}

}  // namespace vindel::avx2
