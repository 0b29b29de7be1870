/*
 * Checks the block coder in two ways: fixed level sets must encode to exact first tags and bytes,
 * and random level sets must survive a round trip through the decoder's DecodeBlockCode. In both,
 * BlockCodeLength must agree with the length of the bytes EncodeBlockCode produces.
 */
#include <gtest/gtest.h>

#include <random>

#include "BlockCode.h"
#include "DecoderContext.h"

namespace torv {
namespace {

struct CodeCase {
    const char* name;
    std::vector<std::pair<int, int>> levels;  // position, level; the rest are 0
    uint8_t firstTag;
    std::vector<uint8_t> bytes;
};

Levels MakeLevels(const std::vector<std::pair<int, int>>& entries) {
    Levels levels{};
    // Listed positions must lie inside the array; values are narrowed to int16_t.
    for (auto [position, level] : entries) levels[position] = static_cast<int16_t>(level);
    return levels;
}

class BlockCodeBytes : public testing::TestWithParam<CodeCase> {};

TEST_P(BlockCodeBytes, AreTheShortestChain) {
    const CodeCase& c = GetParam();
    const BlockCode code = EncodeBlockCode(MakeLevels(c.levels));
    EXPECT_EQ(code.firstTag, c.firstTag);
    EXPECT_EQ(code.bytes, c.bytes);
    EXPECT_EQ(BlockCodeLength(MakeLevels(c.levels)), static_cast<int>(c.bytes.size()));
}

// Tags: 0 position, 1 pair, 2 short, 3 long; the last code announces a short one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockCodeBytes,
    testing::Values(CodeCase{"Empty", {}, 2, {}},
                    CodeCase{"ShortThenPair", {{0, 3}, {1, 1}, {2, -1}}, 2, {0x43, 0x8F}},
                    CodeCase{"LongPositive", {{0, 100}}, 3, {0xA0, 0xE4}},
                    CodeCase{"LongNegative", {{0, -100}}, 3, {0xBF, 0x9C}},
                    CodeCase{"LongExtremes", {{0, -2048}, {1, 2047}}, 3, {0xF0, 0x80, 0xAF, 0xFF}},
                    CodeCase{"JumpOverZeros", {{10, 5}}, 0, {0x8A, 0x85}},
                    CodeCase{"PairCarriesAZero", {{0, 5}, {2, 2}}, 2, {0x45, 0x82}},
                    CodeCase{"ZeroLowHalfOfLong", {{0, 256}}, 3, {0xA2, 0x80}},
                    CodeCase{"LastPosition", {{63, -32}}, 0, {0xBF, 0xA0}}),
    [](const auto& param) { return std::string(param.param.name); });

// Any levels: the decoder reads back exactly these levels, stops at the byte after
// the code, and no code byte is 0.
TEST(BlockCode, RoundTripsThroughTheDecoder) {
    vindel::DecoderContext context;
    vindel::BuildCodeTables(context);
    // The fixed seed 7 makes the 2000 trials the same on every run.
    std::mt19937 random(7);
    const int ranges[] = {1, 4, 32, 300, 2048};
    for (int trial = 0; trial < 2000; ++trial) {
        // Trials cycle through the ranges and through densities 1 to 7; trial 9, for example, uses
        // range 2048 with density 3.
        const int range = ranges[trial % 5];
        const int density = 1 + trial % 7;  // one in density levels is not 0
        Levels levels{};
        for (auto& level : levels)
            if (random() % density == 0)
                level = static_cast<int16_t>(std::clamp<int>(
                    static_cast<int>(random() % (2 * range + 1)) - range, MinLevel, MaxLevel));
        const BlockCode code = EncodeBlockCode(levels);
        // The leading byte is 0x80 with the first tag shifted into bits 4 and up; tag 3, for
        // example, gives 0xB0.
        std::vector<uint8_t> framed = {static_cast<uint8_t>(0x80 | code.firstTag << 4)};
        framed.insert(framed.end(), code.bytes.begin(), code.bytes.end());
        // A trailing zero follows the code, and the decoder must return its index, framed.size() -
        // 1, as where it stopped.
        framed.push_back(0);
        // Every byte before that zero, the leading byte included, must be nonzero.
        for (size_t i = 0; i + 1 < framed.size(); ++i) ASSERT_NE(framed[i], 0) << "byte " << i;
        vindel::CoefficientBlock decoded{};
        ASSERT_EQ(vindel::DecodeBlockCode(decoded, framed, context),
                  static_cast<int32_t>(framed.size() - 1));
        ASSERT_EQ(decoded, levels) << "trial " << trial;
        ASSERT_EQ(BlockCodeLength(levels), static_cast<int>(code.bytes.size()));
    }
}

}  // namespace
}  // namespace torv
