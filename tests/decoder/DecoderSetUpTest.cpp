/*
 * Checks what SetUpDecoder works out for a 640 by 480 picture: the quantisation multipliers, the
 * macroblock geometry, which plane and table each of a macroblock's six blocks uses, each block's
 * place in its plane, the mirrored offsets within a block, and the signed code tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DecoderFixture.h"

namespace vindel {
namespace {

using DecoderSetUpTest = DecoderFixture;

TEST_F(DecoderSetUpTest, MultipliersAreHalvedBaseTimesSixteen) {
    struct Case {
        const CoefficientBlock& table;
        int index;
        int16_t multiplier;
    };
    // Multiplier = (base / 2) * 16 with integer halving: 75 gives 37 and 592, 99 gives 49 and 784,
    // 17 gives 8 and 128.
    const Case cases[] = {
        {context.lumaQuant, 0, 128},    // base 16
        {context.lumaQuant, 8, 80},     // base 11
        {context.lumaQuant, 7, 592},    // base 75: the odd base loses its lowest bit
        {context.lumaQuant, 15, 784},   // base 99
        {context.chromaQuant, 0, 128},  // base 17
        {context.chromaQuant, 3, 368},  // base 47
    };
    for (const Case& c : cases) EXPECT_EQ(c.table[c.index], c.multiplier) << c.index;
    // Outside the top-left 4 by 4 corner, every chroma multiplier is 784, the base-99 value.
    for (int i = 0; i < 64; ++i) {
        if (i % 8 >= 4 || i / 8 >= 4) {
            EXPECT_EQ(context.chromaQuant[i], 784) << i;
        }
    }
}

TEST_F(DecoderSetUpTest, BlockLayoutAndGeometry) {
    // 640 / 16 = 40 columns and 480 / 16 = 30 rows make 1200 macroblocks; 1920 = 640 * 3 output
    // bytes a row.
    EXPECT_EQ(context.macroblockCount, 1200);
    EXPECT_EQ(context.mbColumns, 40);
    EXPECT_EQ(context.mbRows, 30);
    EXPECT_EQ(context.outputStride, 1920);
    // Four Y blocks and then Cb and Cr; only the Y blocks use the luma table.
    const PlaneIndex planes[] = {LumaPlane, LumaPlane,           LumaPlane,
                                 LumaPlane, BlueDifferencePlane, RedDifferencePlane};
    for (int b = 0; b < 6; ++b) {
        EXPECT_EQ(context.blockPlane[b], planes[b]);
        EXPECT_EQ(context.blockQuant[b], b < 4 ? &context.lumaQuant : &context.chromaQuant);
    }
}

TEST_F(DecoderSetUpTest, BlockPositionsRunRightToLeft) {
    const std::vector<int32_t>& positions = context.blockPositions;
    ASSERT_EQ(positions.size(), 7200u);
    // Macroblock 0 sits at the right edge: Y blocks at columns 632 and 624 of rows 0 and 8 (8 *
    // 640 + 632 = 5752), chroma at 312. Each later macroblock is 16 Y and 8 chroma columns further
    // left.
    EXPECT_EQ(std::vector<int32_t>(positions.begin(), positions.begin() + 12),
              (std::vector<int32_t>{632, 5752, 624, 5744, 312, 312,  //
                                    616, 5736, 608, 5728, 304, 304}));
    EXPECT_EQ(std::vector<int32_t>(positions.end() - 6, positions.end()),
              (std::vector<int32_t>{296968, 302088, 296960, 302080, 74240, 74240}));
}

TEST_F(DecoderSetUpTest, BlockOffsetsMirrorEachRow) {
    const auto& luma = context.planes[LumaPlane].blockOffsets;
    // Offsets run right to left in each row: position 0 at 7, position 7 at 0, position 8 at 640 +
    // 7 = 647, and position 63 at 7 * 640 = 4480. Chroma uses a stride of 320, which gives 327 and
    // 2240.
    EXPECT_EQ(luma[0], 7);
    EXPECT_EQ(luma[7], 0);
    EXPECT_EQ(luma[8], 647);
    EXPECT_EQ(luma[63], 4480);
    for (PlaneIndex chroma : {BlueDifferencePlane, RedDifferencePlane}) {
        const auto& offsets = context.planes[chroma].blockOffsets;
        EXPECT_EQ(offsets[0], 7);
        EXPECT_EQ(offsets[8], 327);
        EXPECT_EQ(offsets[63], 2240);
    }
}

TEST_F(DecoderSetUpTest, CodeTablesReadSignedBitFields) {
    struct Case {
        const ByteTable& table;
        int index;
        int16_t value;
    };
    // Each table reads a two's-complement bit field. shortLevelTable uses the low six bits: 32
    // gives -32, 255 gives -1, 0x40 gives 0. pairLowTable uses the low three bits: 5 gives -3, 199
    // gives -1. pairHighTable uses bits 3-5: 40 gives -3, 0xE0 gives -4.
    const Case cases[] = {
        {context.pairLowTable, 5, -3},      {context.pairLowTable, 199, -1},
        {context.pairLowTable, 3, 3},       {context.pairHighTable, 40, -3},
        {context.pairHighTable, 24, 3},     {context.pairHighTable, 0xE0, -4},
        {context.shortLevelTable, 32, -32}, {context.shortLevelTable, 31, 31},
        {context.shortLevelTable, 255, -1}, {context.shortLevelTable, 0x40, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table[c.index], c.value) << c.index;
}

}  // namespace
}  // namespace vindel
