// SSE2 kernels: the transform works on whole rows of eight 16-bit lanes, with the
// saturating adds, high-half products and shifts the format was made for.
#include <emmintrin.h>

#include "DecoderKernelsX86.h"
#include "StreamFormat.h"
#include "TransformConstants.h"
#include "TransformSteps.h"
#include "x86/VectorOpsSse2.h"

namespace vindel::sse2 {
namespace {

using Row = torv::simd::Sse2Ops::Vector;

struct Ops : torv::simd::Sse2Ops {
    static Row ColumnBiases() {
        const int16_t b0 = ColumnBias[0], b1 = ColumnBias[1], b2 = ColumnBias[2],
                      b3 = ColumnBias[3];
        return _mm_setr_epi16(b0, b1, b2, b3, b0, b1, b2, b3);
    }
    // Lanes 0-3 from left, lanes 4-7 from right.
    static Row JoinHalves(Row left, Row right) {
        return _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(right), _mm_castsi128_pd(left)));
    }
};

// Two rows of results, each row's lanes already in sample order, as stored samples.
// Clamping the bytes after the pack gives the same as clamping the words before it.
Row StoredRows(Row upper, Row lower) {
    const Row shift = Ops::Broadcast16(LevelShift);
    const Row bytes =
        _mm_packus_epi16(Ops::AddSaturate16(upper, shift), Ops::AddSaturate16(lower, shift));
    return _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(StoredMinimum)),
                        _mm_set1_epi8(static_cast<int8_t>(StoredMaximum)));
}

// Stores eight rows of transform results, each row's lanes in sample order (mirrored),
// as a block's samples.
void StoreRows(PlaneBuffer& plane, const Row rows[8], int16_t blockNumber,
               std::span<const int32_t> blockPositions) {
    uint8_t* corner = plane.pixels.data() + blockPositions[blockNumber];
    // Entry 8y + 7 of the offsets is the leftmost sample of row y.
    for (int y = 0; y < 8; y += 2) {
        const Row samples = StoredRows(rows[y], rows[y + 1]);
        _mm_storel_epi64(reinterpret_cast<Row*>(corner + plane.blockOffsets[8 * y + 7]), samples);
        _mm_storel_epi64(reinterpret_cast<Row*>(corner + plane.blockOffsets[8 * y + 15]),
                         _mm_unpackhi_epi64(samples, samples));
    }
}

}  // namespace

void DequantiseBlock(CoefficientBlock& workBlock, std::span<const int16_t, 64> coefficients,
                     const CoefficientBlock& multipliers) {
    for (int i = 0; i < 64; i += 8)
        Ops::Store(&workBlock[i],
                   Ops::MultiplyLow16(Ops::Load(&coefficients[i]), Ops::Load(&multipliers[i])));
}

void InverseTransformBlock(CoefficientBlock& workBlock) {
    Row rows[8];
    for (int r = 0; r < 8; ++r)
        rows[r] =
            Ops::MultiplyHigh16(Ops::Load(&workBlock[8 * r]), Ops::Load(&PrescaleTable[8 * r]));
    transform::Steps<Ops>::Transform(rows);
    for (int j = 0; j < 8; ++j) Ops::Store(&workBlock[8 * j], rows[j]);
}

void StoreBlock(PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
                std::span<const int32_t> blockPositions) {
    Row rows[8];
    for (int y = 0; y < 8; ++y) {
        // The first result of a row is its rightmost sample.
        const Row row = Ops::Load(&workBlock[8 * y]);
        rows[y] =
            _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(row, 0x1B), 0x1B), 0x4E);
    }
    StoreRows(plane, rows, blockNumber, blockPositions);
}

void ReconstructBlocks(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions) {
    const auto prescaledRows = [](PendingBlock* block, Row rows[8]) {
        for (int r = 0; r < 8; ++r) {
            const Row dequantised = Ops::MultiplyLow16(Ops::Load(&block->coefficients[8 * r]),
                                                       Ops::Load(&(*block->multipliers)[8 * r]));
            Ops::Store(&block->coefficients[8 * r], _mm_setzero_si128());
            rows[r] = Ops::MultiplyHigh16(dequantised, Ops::Load(&PrescaleTable[8 * r]));
        }
    };
    const auto storeRows = [blockPositions](const PendingBlock* block, const Row rows[8]) {
        StoreRows(*block->plane, rows, block->blockNumber, blockPositions);
    };
    transform::ReconstructInPairs<Ops, 1>(blocks, prescaledRows, storeRows);
}

}  // namespace vindel::sse2
