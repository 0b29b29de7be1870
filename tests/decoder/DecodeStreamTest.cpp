/*
 * Checks DecodeStream and DecodePicture end to end. The areas are the framing of received bytes
 * into the context's stream buffer, the marker count that decides whether a stream is decoded
 * (result 1) or rejected (0), and the walk that places blocks by macroblock. They also include
 * decodes repeated into one buffer or run at the same time. The streams come from StreamBuilder
 * and the UniformPicture and VariedPicture helpers. Decoded calls DecodePicture into a fresh
 * buffer filled with 0xAA, so any byte the decoder does not write shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "DecoderFixture.h"
#include "StreamBuilder.h"

namespace vindel {
namespace {

using torv::testing::StreamBuilder;
using torv::testing::UniformPicture;
using torv::testing::VariedPicture;
using Bytes = std::vector<uint8_t>;

// Every block codes DC 10 alone (short code), or has no code at all.
const std::initializer_list<uint8_t> DcTen = {160, 10};
// A block marker with no bytes after it.
const std::initializer_list<uint8_t> EmptyCode = {128};

// 64-bit FNV-1a hash, so that a whole decoded picture can be compared with one number.
uint64_t Fnv1a(const Bytes& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// result is optional, for callers that only want the picture.
Bytes Decoded(const Bytes& stream, int16_t* result = nullptr) {
    Bytes output(DecodedPictureSize, 0xAA);
    const int16_t decoded =
        DecodePicture(stream.data(), static_cast<int32_t>(stream.size()), output.data());
    if (result) *result = decoded;
    return output;
}

class DecodeStreamTest : public DecoderFixture {
  protected:
    int16_t Decode(const Bytes& stream) {
        return DecodeStream(stream.data(), static_cast<int32_t>(stream.size()), context);
    }
    // The framed stream, without the 0 that framing always closes it with.
    Bytes Framed() const {
        // streamLength includes the closing 0, hence the - 1.
        const uint8_t* framed = context.streamBuffer.data();
        return Bytes(framed, framed + context.streamLength - 1);
    }
    uint8_t Luma(int row, int column) const {
        return context.planes[LumaPlane].pixels[row * 640 + column];
    }
};

TEST_F(DecodeStreamTest, Framing) {
    struct Case {
        const char* name;
        Bytes received;
        Bytes framed;
    };
    // Each case pairs received bytes with the framed bytes they give. None holds a whole picture,
    // so each decode returns 0.
    const Case cases[] = {
        {"zero runs shrink to one 0", {0, 0, 0, 0, 1, 5, 0, 0, 0, 130, 6}, {0, 1, 5, 0, 130, 6}},
        {"the start marker restarts", {2, 3, 0, 144, 0, 0, 1, 8}, {0, 1, 8}},
        {"every marker class",
         {0, 1, 0, 64, 0, 95, 0, 97, 0, 127, 0, 128, 0, 255},
         {0, 1, 0, 64, 0, 95, 0, 97, 0, 127, 0, 128, 0, 255}},
        {"escape after eight zeros", {0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 96, 7}, {0, 1, 5, 0, 7}},
        {"escape after one zero",
         {0, 1, 5, 6, 7, 8, 9, 10, 11, 0, 96, 12},
         {0, 1, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"escape looking before the stream", {5, 0, 96, 6}, {5, 0, 6}},
        {"bytes after the end marker", {0, 1, 5, 0, 130, 0, 2, 9, 9, 0, 150}, {0, 1, 5, 0, 130}},
        {"trailing zero run", {0, 1, 5, 0, 0}, {0, 1, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.received), 0) << c.name;
        EXPECT_EQ(Framed(), c.framed) << c.name;
    }
}

// A stream is decoded only when its counts reach 1200 macroblocks and 7200 blocks; it does not
// need an end marker.
TEST_F(DecodeStreamTest, CountTest) {
    const Bytes full = UniformPicture(DcTen);
    const Bytes noEnd(full.begin(), full.end() - 2);
    const Bytes short1199 = UniformPicture(DcTen, 1199);
    Bytes missingBlock = full;  // the last block (0, 160, 10) taken out
    // The last five bytes are the final block's 0, 160, 10 and the end marker's two bytes, so
    // erasing the first three removes only the block.
    missingBlock.erase(missingBlock.end() - 5, missingBlock.end() - 2);
    // Markers before the start marker count: one macroblock's worth of them completes
    // a stream of 1199 macroblocks.
    StreamBuilder counted;
    counted.Macroblock();
    for (int b = 0; b < 6; ++b) counted.Repeat();
    counted.Bytes(short1199);
    struct Case {
        const char* name;
        const Bytes& stream;
        int16_t result;
    };
    const Bytes empty;
    const Case cases[] = {
        {"1200 macroblocks, 7200 blocks", full, 1},
        {"no end marker", noEnd, 1},
        {"1199 macroblocks", short1199, 0},
        {"7199 blocks", missingBlock, 0},
        {"markers before the start", counted.data, 1},
        {"empty", empty, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.stream), c.result) << c.name;
}

TEST_F(DecodeStreamTest, LengthsOutsideTheStreamAreSafe) {
    const Bytes full = UniformPicture(DcTen);
    // Negative lengths, down to INT32_MIN, are rejected with 0.
    EXPECT_EQ(DecodeStream(full.data(), -1, context), 0);
    EXPECT_EQ(DecodeStream(full.data(), INT32_MIN, context), 0);
    // A stream far longer than any picture: the framed stream stops at its buffer.
    Bytes huge(full.begin(), full.end() - 2);
    // The 0x55 filler has no zeros, so no marker follows. The stream fills its buffer and still
    // passes the count.
    huge.resize(1'000'000, 0x55);
    EXPECT_EQ(Decode(huge), 1);
    EXPECT_EQ(static_cast<size_t>(context.streamLength), StreamCapacity(context));
}

TEST_F(DecodeStreamTest, WalkFollowsTheMacroblockLayout) {
    // Macroblock 0: a coded block and five repeats; the others code DC 10.
    const Bytes first = {0, 0, 65, 49, 0, 176, 64, 131, 15, 0, 192, 0, 192, 0, 192, 0, 192, 0, 192};
    const Bytes rest = UniformPicture(DcTen, 1199);
    Bytes stream = StreamBuilder().Start().Bytes(first).data;
    stream.insert(stream.end(), rest.begin() + 5, rest.end());
    ASSERT_EQ(Decode(stream), 1);

    const Bytes framed = Framed();
    // From offset 5 on, the framed stream holds first without its leading 0.
    EXPECT_EQ(Bytes(framed.begin() + 5, framed.begin() + 5 + first.size() - 1),
              Bytes(first.begin() + 1, first.end()));
    EXPECT_EQ(framed[9], 176);  // the first block marker

    CoefficientBlock coded{}, dcTen{};
    // The long pair decodes to 3, 1 and -1 (see DecodeBlockCodeTest), times the luma multipliers
    // 128, 96 and 112 of positions 0 to 2.
    coded[0] = 3 * 128, coded[1] = 1 * 96, coded[2] = -1 * 112;
    dcTen[0] = 10 * 128;
    InverseTransformBlock(coded);
    InverseTransformBlock(dcTen);
    // Block x of the first macroblock: Y columns 632-639 (0, 1) and 624-631 (2, 3).
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 8; ++x) {
            // Blocks 1 to 3 repeat the block before them, so all four Y blocks of macroblock 0
            // hold the coded samples plus 128, mirrored across columns 624-639. The next
            // macroblock starts at 616-623.
            const uint8_t codedSample = static_cast<uint8_t>(coded[8 * (row % 8) + x] + 128);
            EXPECT_EQ(Luma(row, 639 - x), codedSample);
            EXPECT_EQ(Luma(row, 631 - x), codedSample);
            EXPECT_EQ(Luma(row, 623 - x), dcTen[8 * (row % 8) + x] + 128);
        }
}

TEST_F(DecodeStreamTest, WalkPastTheFramedBytesReadsZeros) {
    // The markers before the start pass the count test; the framed stream then ends
    // at once and every block decodes as if it had no code.
    Bytes stream = StreamBuilder().Start().data;
    for (int m = 0; m < 1200; ++m) {
        StreamBuilder macroblock;
        macroblock.Macroblock();
        for (int b = 0; b < 6; ++b) macroblock.Marker(200);
        // Each macroblock goes to the front, so all 1200 come before the start marker and nothing
        // follows it.
        stream.insert(stream.begin(), macroblock.data.begin(), macroblock.data.end());
    }
    EXPECT_EQ(Decode(stream), 1);
    // The picture equals one in which every block is a bare block marker.
    EXPECT_EQ(output, Decoded(UniformPicture(EmptyCode)));
}

// A 640 by 480 picture uses 320 x 240 = 76800 samples of each chroma plane. The zeroed rest must
// stay zero. Stored samples are clamped to at least 16, so none of the used part is 0.
TEST_F(DecodeStreamTest, ChromaStaysInTheFirstQuarterOfItsPlane) {
    for (PlaneIndex chroma : {BlueDifferencePlane, RedDifferencePlane})
        std::fill(context.planes[chroma].pixels.begin() + 76800,
                  context.planes[chroma].pixels.end(), 0);
    ASSERT_EQ(Decode(VariedPicture(3)), 1);
    for (PlaneIndex chroma : {BlueDifferencePlane, RedDifferencePlane}) {
        const std::vector<uint8_t>& pixels = context.planes[chroma].pixels;
        EXPECT_TRUE(
            std::all_of(pixels.begin() + 76800, pixels.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(
            std::none_of(pixels.begin(), pixels.begin() + 76800, [](uint8_t b) { return b == 0; }));
    }
}

TEST(DecodePictureTest, RejectedStreamLeavesOutputUntouched) {
    int16_t result = 1;
    // 1199 macroblocks fail the count, and every output byte stays 0xAA.
    const Bytes output = Decoded(UniformPicture(DcTen, 1199), &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](uint8_t b) { return b == 0xAA; }));
}

// Decoding a second picture into the same buffer gives the same bytes as decoding it alone, so
// nothing of the first carries over.
TEST(DecodePictureTest, DecodesInARowAreIndependent) {
    const Bytes first = VariedPicture(1);
    const Bytes second = UniformPicture(DcTen);
    Bytes output(DecodedPictureSize, 0);
    ASSERT_EQ(DecodePicture(first.data(), static_cast<int32_t>(first.size()), output.data()), 1);
    ASSERT_EQ(DecodePicture(second.data(), static_cast<int32_t>(second.size()), output.data()), 1);
    EXPECT_EQ(output, Decoded(second));
}

// Two threads share the process's decoder: the one that finds it busy decodes with a
// context of its own, and neither disturbs the other's picture.
TEST(DecodePictureTest, ConcurrentDecodesGiveExactPictures) {
    const std::array<Bytes, 2> streams = {VariedPicture(7), VariedPicture(8)};
    // The expected pictures are decoded before the second thread starts, one decode at a time.
    const std::array<Bytes, 2> expected = {Decoded(streams[0]), Decoded(streams[1])};
    std::array<bool, 2> exact = {true, true};
    const auto decodeRepeatedly = [&](size_t t) {
        // Twenty rounds on each thread make it likely that the two decodes overlap at least once.
        for (int round = 0; round < 20; ++round)
            exact[t] = exact[t] && Decoded(streams[t]) == expected[t];
    };
    std::thread other(decodeRepeatedly, 1);
    decodeRepeatedly(0);
    other.join();
    EXPECT_TRUE(exact[0]);
    EXPECT_TRUE(exact[1]);
}

TEST(DecodePictureTest, GoldenPicture) {
    int16_t result = 0;
    const Bytes output = Decoded(VariedPicture(2026), &result);
    ASSERT_EQ(result, 1);
    // The hash of the whole decoded picture; any change to a single output byte changes it.
    EXPECT_EQ(Fnv1a(output), 9623409990932848390u);
}

}  // namespace
}  // namespace vindel
