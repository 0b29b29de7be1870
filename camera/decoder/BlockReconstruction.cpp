/*
 * Turns a block's decoded coefficients into stored samples. DequantiseBlock multiplies each
 * coefficient by its multiplier. InverseTransformBlock prescales the block and then runs two
 * butterfly passes, down the columns first and then along the rows. StoreBlock adds the level
 * shift, clamps, and scatters the result into a plane through the block's position and per-entry
 * offsets. ReconstructBlocks chains these steps for each pending block, and RepeatBlock copies the
 * previous block's rows from the previous plane instead. Every intermediate is held in 16 bits:
 * most sums saturate, products keep their high half, and a few steps wrap.
 */
#include <algorithm>
#include <cstring>

#include "DecoderContext.h"
#include "StreamFormat.h"
#include "TransformConstants.h"

namespace vindel {
namespace {

// This is what StoreBlock writes for a zero transform result before clamping, so block zero's fill
// matches an all-zero block.
constexpr uint8_t NeutralSample = LevelShift;

// Clamps to the int16 range, so Saturate(40000) is 32767.
int16_t Saturate(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}
int16_t Add(int16_t a, int16_t b) { return Saturate(int32_t{a} + b); }
int16_t Sub(int16_t a, int16_t b) { return Saturate(int32_t{a} - b); }
// Keeps the low 16 bits, so Wrap(40000) is -25536, which is also what AddWrapping(30000, 10000)
// gives.
int16_t Wrap(int32_t value) { return static_cast<int16_t>(value); }
int16_t AddWrapping(int16_t a, int16_t b) { return Wrap(int32_t{a} + b); }
// High half of the 32-bit product, rounded towards minus infinity.
int16_t Hi(int16_t a, int16_t k) { return static_cast<int16_t>((int32_t{a} * k) >> 16); }
// Shifts the bit pattern and keeps the low 16 bits, so Shl(16384, 1) wraps to -32768 instead of
// saturating.
int16_t Shl(int16_t a, int n) { return Wrap(static_cast<int32_t>(static_cast<uint16_t>(a) << n)); }
// An arithmetic shift that rounds towards minus infinity, so Shr(-1, 4) is -1.
int16_t Shr(int16_t a, int n) { return static_cast<int16_t>(a >> n); }

// The even half e and the odd half o of one pass, which Combine adds and subtracts in pairs.
struct Halves {
    int16_t e[4];
    int16_t o[4];
};

// The butterfly shared by both passes.
void Combine(const Halves& h, int16_t out[8]) {
    // out[j] and out[7-j] share e[j] and o[j], one as the sum and the other as the difference. For
    // j = 3, the difference goes to out[3] and the sum to out[4].
    out[0] = Add(h.e[0], h.o[0]);
    out[1] = Add(h.e[1], h.o[1]);
    out[2] = Add(h.e[2], h.o[2]);
    out[3] = Sub(h.e[3], h.o[3]);
    out[4] = Add(h.e[3], h.o[3]);
    out[5] = Sub(h.e[2], h.o[2]);
    out[6] = Sub(h.e[1], h.o[1]);
    out[7] = Sub(h.e[0], h.o[0]);
}

// Handles columns 0 to 3. It halves p[6] against p[2], whereas FirstPassRight doubles p[2] and
// p[3]; both passes quarter p[7].
Halves FirstPassLeft(const int16_t p[8]) {
    Halves h;
    const int16_t a = Shr(p[6], 1);
    const int16_t s26 = Sub(p[2], a);
    const int16_t t26 = Add(p[2], a);
    const int16_t f = Sub(Hi(s26, C4), Shr(t26, 2));
    const int16_t h0 = Shr(Add(p[0], p[4]), 1);
    const int16_t h1 = Shr(Sub(p[0], p[4]), 2);
    h.e[0] = Add(h0, Shr(t26, 1));
    h.e[3] = Sub(h0, Shr(t26, 1));
    h.e[1] = Shl(Add(f, h1), 1);
    h.e[2] = Shl(Sub(h1, f), 1);

    const int16_t d53 = Sub(p[5], p[3]);
    const int16_t a53 = Shr(Add(p[5], p[3]), 1);
    const int16_t q = Shr(p[7], 2);
    const int16_t s17 = Add(p[1], q);
    const int16_t d17 = Sub(p[1], q);
    const int16_t a17 = Shr(s17, 1);
    const int16_t m = Hi(Sub(Shr(d53, 1), Shr(d17, 1)), K3);
    h.o[0] = Add(a17, a53);
    h.o[1] = Sub(Shl(Sub(Hi(d17, K2), m), 1), h.o[0]);
    h.o[2] = Sub(Shl(Hi(Sub(a17, a53), C4), 2), h.o[1]);
    h.o[3] = Add(Shl(Sub(m, Shl(Hi(d53, K1), 1)), 1), h.o[2]);
    return h;
}

Halves FirstPassRight(const int16_t p[8], int16_t bias) {
    Halves h;
    const int16_t b = Shl(p[2], 1);
    const int16_t s26 = Sub(b, p[6]);
    const int16_t t26 = Add(b, p[6]);
    const int16_t f = Sub(Hi(s26, C4), Shr(t26, 2));
    const int16_t s04 = Add(p[0], p[4]);
    const int16_t h1 = Shr(Sub(p[0], p[4]), 1);
    h.e[0] = Shr(Add(s04, Shr(t26, 1)), 1);
    h.e[3] = Shr(Sub(s04, Shr(t26, 1)), 1);
    h.e[1] = Add(h1, f);
    h.e[2] = Sub(h1, f);

    const int16_t b3 = Shl(p[3], 1);
    const int16_t d53 = Sub(p[5], b3);
    const int16_t a53 = Shr(Add(p[5], b3), 1);
    // The column's bias is added to p[7] with wrapping, not saturating, addition before the shift.
    const int16_t q = Shr(AddWrapping(p[7], bias), 2);
    const int16_t s17 = Add(p[1], q);
    const int16_t d17 = Sub(p[1], q);
    const int16_t m = Hi(Sub(Shr(d53, 1), d17), K3);
    h.o[0] = Shr(Add(s17, a53), 1);
    h.o[1] = Sub(Sub(Hi(Shl(d17, 1), K2), m), h.o[0]);
    h.o[2] = Sub(Shl(Hi(Sub(s17, a53), C4), 1), h.o[1]);
    h.o[3] = Add(Sub(m, Shl(Hi(d53, K1), 1)), h.o[2]);
    return h;
}

Halves SecondPass(const int16_t z[8]) {
    Halves h;
    const int16_t s26 = Add(z[2], z[6]);
    const int16_t f = Sub(Shl(Hi(Sub(z[2], z[6]), C4), 2), s26);
    const int16_t s04 = Add(z[0], z[4]);
    const int16_t d04 = Sub(z[0], z[4]);
    h.e[0] = Add(s04, s26);
    h.e[3] = Sub(s04, s26);
    h.e[1] = Add(d04, f);
    h.e[2] = Sub(d04, f);

    const int16_t d53 = Sub(z[5], z[3]);
    const int16_t s53 = Add(z[5], z[3]);
    const int16_t s17 = Add(z[1], z[7]);
    const int16_t d17 = Sub(z[1], z[7]);
    const int16_t m = Hi(Sub(d53, d17), K3);
    h.o[0] = Add(s17, s53);
    h.o[1] = Sub(Shl(Sub(Shl(Hi(d17, K2), 1), m), 1), h.o[0]);
    h.o[2] = Sub(Shl(Hi(Sub(s17, s53), C4), 2), h.o[1]);
    h.o[3] = Add(Shl(Sub(m, Shl(Hi(d53, K1), 2)), 1), h.o[2]);
    return h;
}

}  // namespace

// An int32 product of two int16 values cannot overflow, but only its low 16 bits are kept; for
// example, 300 times 200 gives -5536.
void DequantiseBlock(CoefficientBlock& workBlock, std::span<const int16_t, 64> coefficients,
                     const CoefficientBlock& multipliers) {
    for (size_t i = 0; i < workBlock.size(); ++i)
        workBlock[i] = Wrap(int32_t{coefficients[i]} * multipliers[i]);
}

void InverseTransformBlock(CoefficientBlock& workBlock) {
    CoefficientBlock prescaled;
    // Each entry is scaled by its table entry as (w * t) >> 16 before either pass runs.
    for (size_t i = 0; i < prescaled.size(); ++i) prescaled[i] = Hi(workBlock[i], PrescaleTable[i]);

    int16_t firstPass[8][8];  // [k][c]
    for (int c = 0; c < 8; ++c) {
        int16_t column[8];
        for (int r = 0; r < 8; ++r) column[r] = prescaled[8 * r + c];
        int16_t results[8];
        // Column c runs down entries 8r + c, and its outputs go to firstPass[k][c], so the second
        // pass reads one k across all eight columns.
        Combine(c < 4 ? FirstPassLeft(column) : FirstPassRight(column, ColumnBias[c - 4]), results);
        for (int k = 0; k < 8; ++k) firstPass[k][c] = results[k];
    }
    for (int k = 0; k < 8; ++k) {
        int16_t results[8];
        Combine(SecondPass(firstPass[k]), results);
        // Divides by 16 rounding down, so 37 becomes 2 and -1 stays -1. The second pass's output r
        // becomes the row and the first pass's k becomes the column.
        for (int r = 0; r < 8; ++r) workBlock[8 * r + k] = Shr(results[r], 4);
    }
}

// workBlock is reused for every block, since DequantiseBlock rewrites all of it. Each block's
// coefficients are zeroed once stored, so a caller that needs them again must copy them first.
void ReconstructBlocks(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions) {
    CoefficientBlock workBlock;
    for (PendingBlock& block : blocks) {
        DequantiseBlock(workBlock, CoefficientsOf(block.coefficients), *block.multipliers);
        InverseTransformBlock(workBlock);
        StoreBlock(*block.plane, workBlock, block.blockNumber, blockPositions);
        std::ranges::fill(CoefficientsOf(block.coefficients), 0);
    }
}

void StoreBlock(PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
                std::span<const int32_t> blockPositions) {
    // blockPositions gives the block's base index into pixels, and blockOffsets gives each entry's
    // place from that base. Neither index is checked, so blockNumber and the offsets must stay
    // within range.
    const int32_t position = blockPositions[blockNumber];
    for (size_t i = 0; i < workBlock.size(); ++i)
        plane.pixels[position + plane.blockOffsets[i]] = static_cast<uint8_t>(
            std::clamp(workBlock[i] + LevelShift, StoredMinimum, StoredMaximum));
}

// Copies block blockNumber - 1 of previousPlane into this block, 8 consecutive bytes per row. This
// requires each row's eight samples to lie side by side in both planes.
void RepeatBlock(PlaneBuffer& plane, const PlaneBuffer& previousPlane, int16_t blockNumber,
                 std::span<const int32_t> blockPositions) {
    const int32_t destination = blockPositions[blockNumber];
    // Entry 8y + 7 of the offsets is the leftmost sample of row y.
    for (int y = 0; y < 8; ++y) {
        uint8_t* row = &plane.pixels[destination + plane.blockOffsets[8 * y + 7]];
        // The very first block has nothing decoded before it: it becomes a neutral block
        // rather than whatever the planes held.
        if (blockNumber == 0)
            std::memset(row, NeutralSample, 8);
        else
            std::memcpy(row,
                        &previousPlane.pixels[blockPositions[blockNumber - 1] +
                                              previousPlane.blockOffsets[8 * y + 7]],
                        8);
    }
}

}  // namespace vindel
