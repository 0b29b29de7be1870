/*
 * Checks the steps that rebuild each 8 by 8 block: the integer inverse transform against fixed
 * outputs and a floating-point reference, the 16-bit products of dequantisation, and how
 * StoreBlock and RepeatBlock put a block into the planes. The transform tests build a block with
 * one nonzero coefficient through Transformed and compare whole rows taken out with RowOf. The
 * placement tests use the DecoderFixture context. Its blockPositions give each block number's
 * place in its plane, and pixels are read back with a stride of 640 for Y and 320 for chroma.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "DecoderFixture.h"

namespace vindel {
namespace {

using Row = std::array<int16_t, 8>;

// Copies row y of a block stored row after row, so that a whole row compares at once and a failure
// prints all eight values.
Row RowOf(const CoefficientBlock& block, int y) {
    Row row;
    for (int x = 0; x < 8; ++x) row[x] = block[8 * y + x];
    return row;
}

// Transforms a block that is zero except at one index, so each test looks at a single basis
// function on its own.
CoefficientBlock Transformed(int index, int16_t value) {
    CoefficientBlock block{};
    block[index] = value;
    InverseTransformBlock(block);
    return block;
}

// A flat block comes out in this pattern of a value and one less, alternating by row.
void ExpectFlat(const CoefficientBlock& block, int16_t value) {
    const int16_t v = value;
    const int16_t w = static_cast<int16_t>(value - 1);
    // Even rows hold w at columns 1, 3 and 5, and odd rows hold it at 2, 4 and 6; column 7 is v in
    // both.
    const Row even = {v, w, v, w, v, w, v, v};
    const Row odd = {v, v, w, v, w, v, w, v};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(RowOf(block, y), y % 2 ? odd : even) << "row " << y;
}

TEST(InverseTransformTest, FlatBlocks) {
    // With the row 7 biases of columns 4 to 7 even an empty block is not exactly 0.
    ExpectFlat(Transformed(0, 0), 0);
    // Worked through ExactInverse: DC 6400 gives F = 400, and 0.5 * 400 / 4 = 50; likewise 1024
    // gives 8.
    ExpectFlat(Transformed(0, 6400), 50);
    ExpectFlat(Transformed(0, 1024), 8);
}

TEST(InverseTransformTest, FirstVerticalFrequencyVariesDownTheColumns) {
    // Coefficient 1 changes the value by row: the rows fall from about 11 to about -12, and each
    // row stays within 1 of a single value.
    const std::array<Row, 8> rows = {{
        {11, 10, 11, 11, 11, 10, 11, 11},
        {9, 9, 9, 9, 9, 9, 9, 9},
        {6, 5, 6, 5, 6, 5, 6, 6},
        {2, 2, 1, 2, 2, 2, 1, 2},
        {-3, -3, -2, -3, -3, -3, -2, -3},
        {-7, -6, -7, -6, -7, -6, -7, -7},
        {-10, -10, -10, -10, -10, -10, -10, -10},
        {-12, -11, -12, -11, -12, -11, -12, -12},
    }};
    const CoefficientBlock block = Transformed(1, 1024);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(RowOf(block, y), rows[y]) << "row " << y;
}

TEST(InverseTransformTest, FirstHorizontalFrequencyVariesAlongTheRows) {
    // Coefficient 8 is the transposed case: row 0 carries the same fall from 11 to -12 across its
    // columns.
    EXPECT_EQ(RowOf(Transformed(8, 1024), 0), (Row{11, 9, 6, 2, -3, -7, -10, -12}));
}

TEST(InverseTransformTest, ExtremeDcSaturates) {
    // These DC values push the transform past the int16 range. Every sample still ends at the
    // clamp value or one beyond it, the v and v - 1 pair of the flat pattern.
    const CoefficientBlock low = Transformed(0, -16384);
    const CoefficientBlock high = Transformed(0, 32767);
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(low[i] == -128 || low[i] == -129) << i << ": " << low[i];
        EXPECT_TRUE(high[i] == 255 || high[i] == 256) << i << ": " << high[i];
    }
}

// The inverse DCT in floating point, for F(u, v) = X[8u + v] / 16.
std::array<double, 64> ExactInverse(const CoefficientBlock& x) {
    // u goes with the column and v with the row, so index 8 (u = 1) varies along a row, as
    // Transformed(8, ...) shows. c(0) = sqrt(2)/2 and the /4 make up the two-dimensional DCT
    // scale.
    auto c = [](int k) { return k == 0 ? std::numbers::sqrt2 / 2 : 1.0; };
    std::array<double, 64> samples{};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            for (int u = 0; u < 8; ++u)
                for (int v = 0; v < 8; ++v)
                    samples[8 * row + column] +=
                        c(u) * c(v) * x[8 * u + v] / 16.0 / 4.0 *
                        std::cos((2 * column + 1) * u * std::numbers::pi / 16) *
                        std::cos((2 * row + 1) * v * std::numbers::pi / 16);
    return samples;
}

TEST(InverseTransformTest, StaysCloseToTheExactTransform) {
    // A fixed seed makes every run draw the same blocks, so a failing trial can be reproduced.
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        CoefficientBlock block{};
        // One coefficient alone for the first 64 trials, then random sparse blocks.
        if (trial < 64) {
            // 1600 is F = 100 at one position, which runs each of the 64 basis functions once.
            block[trial] = 1600;
        } else {
            // Ten draws at random positions with values from -600 to 600; a position drawn twice
            // keeps its last value.
            for (int n = 0; n < 10; ++n)
                block[random() % 64] = static_cast<int16_t>(int(random() % 1201) - 600);
        }
        // The reference must be taken before InverseTransformBlock overwrites the block in place.
        const std::array<double, 64> exact = ExactInverse(block);
        InverseTransformBlock(block);
        // A tolerance of 3.5 sample units covers the integer transform's rounding and its fixed
        // biases.
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(block[i], exact[i], 3.5) << "trial " << trial << ", sample " << i;
    }
}

// Only the low 16 bits of each product are kept. 300 * 128 = 38400 - 65536 = -27136. 2047 * 128 =
// 262016 = 4 * 65536 - 128, which gives -128.
TEST(DequantiseTest, ProductsWrapToSixteenBits) {
    CoefficientBlock coefficients{}, multipliers{}, work{};
    multipliers.fill(128);
    coefficients[0] = 300;    // 38400
    coefficients[1] = -300;   // -38400
    coefficients[2] = 50;     // 6400
    coefficients[63] = 2047;  // 262016
    DequantiseBlock(work, coefficients, multipliers);
    EXPECT_EQ(work[0], -27136);
    EXPECT_EQ(work[1], 27136);
    EXPECT_EQ(work[2], 6400);
    EXPECT_EQ(work[63], -128);
    // A zero coefficient stays zero whatever its multiplier.
    EXPECT_EQ(work[3], 0);
}

class PlacementTest : public DecoderFixture {
  protected:
    // The chroma planes are half the width of the Y plane, so their stride is 320.
    uint8_t At(PlaneIndex plane, int row, int column) const {
        const int stride = plane == LumaPlane ? 640 : 320;
        return context.planes[plane].pixels[row * stride + column];
    }
};

// A result is stored plus 128 and clamped to 16..240: -112 gives 16, -111 gives 17, 113 gives 241
// and is clamped to 240, and 5 gives 133.
TEST_F(PlacementTest, StoreClampsAndMirrorsEachRow) {
    CoefficientBlock work{};
    const int16_t results[] = {-112, -111, 0, 112, 113, -32768, 32767, 5};
    const uint8_t stored[] = {16, 17, 128, 240, 240, 16, 240, 133};
    for (int x = 0; x < 8; ++x) work[8 * 3 + x] = results[x];
    // Block 1 of the first macroblock: rows 8-15, columns 632-639 of the Y plane.
    StoreBlock(context.planes[LumaPlane], work, 1, context.blockPositions);
    for (int x = 0; x < 8; ++x) {
        // Column x of the work row lands at plane column 639 - x, so each row is mirrored.
        EXPECT_EQ(At(LumaPlane, 11, 639 - x), stored[x]) << x;
        // Row 2 of the block was all zero, and a zero result stores as 128.
        EXPECT_EQ(At(LumaPlane, 10, 639 - x), 128) << x;
    }
    // Block 4 lands in the Cb plane at rows 0-7, columns 312-319.
    StoreBlock(context.planes[BlueDifferencePlane], work, 4, context.blockPositions);
    // Block 4 is mirrored in the same way: work column 0 (16) at 319 and column 7 (133) at 312.
    EXPECT_EQ(At(BlueDifferencePlane, 3, 319), 16);
    EXPECT_EQ(At(BlueDifferencePlane, 3, 312), 133);
}

// RepeatBlock copies the block numbered one lower, read from the source plane it is given.
// Chaining blocks 4, 5 and 6 carries block 3's pattern through Cb and Cr into the next
// macroblock's first Y block.
TEST_F(PlacementTest, RepeatCopiesThePreviousBlockAcrossPlanes) {
    // Block 3 of the first macroblock: Y rows 8-15, columns 624-631.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            context.planes[LumaPlane].pixels[(8 + y) * 640 + 624 + x] =
                static_cast<uint8_t>(16 + 8 * y + x);
    auto& planes = context.planes;
    RepeatBlock(planes[BlueDifferencePlane], planes[LumaPlane], 4, context.blockPositions);
    RepeatBlock(planes[RedDifferencePlane], planes[BlueDifferencePlane], 5, context.blockPositions);
    // Block 0 of the second macroblock (Y rows 0-7, columns 616-623) repeats the Cr block.
    RepeatBlock(planes[LumaPlane], planes[RedDifferencePlane], 6, context.blockPositions);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Values 16 to 79 differ at every position, so any shift or mirroring of the copy
            // would show.
            const uint8_t expected = static_cast<uint8_t>(16 + 8 * y + x);
            EXPECT_EQ(At(BlueDifferencePlane, y, 312 + x), expected);
            EXPECT_EQ(At(RedDifferencePlane, y, 312 + x), expected);
            EXPECT_EQ(At(LumaPlane, y, 616 + x), expected);
        }
}

// Block 0 has no earlier block to repeat. It comes out as 128 even though the Y plane around it
// holds 200.
TEST_F(PlacementTest, RepeatAsTheFirstBlockGivesANeutralBlock) {
    context.planes[LumaPlane].pixels.assign(context.planes[LumaPlane].pixels.size(), 200);
    RepeatBlock(context.planes[LumaPlane], context.planes[RedDifferencePlane], 0,
                context.blockPositions);
    for (int y = 0; y < 8; ++y)
        for (int x = 632; x < 640; ++x) EXPECT_EQ(At(LumaPlane, y, x), 128);
}

}  // namespace
}  // namespace vindel
