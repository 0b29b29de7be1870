// The byte rules of an encoded stream, checked by an independent reading of it, and
// what the decoder makes of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "BlockCode.h"
#include "Decoder.h"
#include "Encoder.h"
#include "TestPictures.h"

namespace torv {
namespace {

using torv::testing::NoisePicture;
using torv::testing::PaintedPicture;
using torv::testing::UniformPicture;

struct Layout {
    int startMarkers = 0, endMarkers = 0, escapes = 0;
    int macroblocks = 0, codedBlocks = 0, repeatedBlocks = 0;
    int longestZeroRun = 0, longestBlockCode = 0;
    bool endsWithEndMarker = false;
    std::vector<std::string> faults;
};

// Walks the stream as marker + payload units: a start marker owns three data bytes, a
// macroblock marker one, a block marker its code bytes, a repeated block none.
Layout ReadLayout(const std::vector<uint8_t>& stream) {
    Layout layout;
    size_t k = 0;
    auto fault = [&](const std::string& what) {
        layout.faults.push_back(what + " at " + std::to_string(k));
    };
    if (stream.empty() || stream[0] != 0) fault("no leading zero run");
    while (k < stream.size()) {
        int run = 0;
        while (k < stream.size() && stream[k] == 0) ++k, ++run;
        if (run == 0) fault("data byte outside any marker's payload");
        layout.longestZeroRun = std::max(layout.longestZeroRun, run);
        if (k == stream.size()) {
            fault("zero run at the end");
            break;
        }
        const uint8_t marker = stream[k++];
        size_t payload = 0;
        while (k + payload < stream.size() && stream[k + payload] != 0) ++payload;
        if (marker < 64) {
            if (layout.startMarkers++ == 0) {
                if (payload != 3) fault("start marker without three data bytes");
            } else {
                ++layout.endMarkers;
                layout.endsWithEndMarker = k + payload == stream.size() && payload == 0;
            }
        } else if (marker == 96) {
            ++layout.escapes;
        } else if (marker < 128) {
            ++layout.macroblocks;
            if (payload != 1) fault("macroblock marker without exactly one data byte");
        } else if (marker < 192) {
            ++layout.codedBlocks;
            layout.longestBlockCode = std::max(layout.longestBlockCode, static_cast<int>(payload));
        } else {
            ++layout.repeatedBlocks;
            if (payload != 0) fault("repeated block with code bytes");
        }
        k += payload;
    }
    return layout;
}

// Blue and green ramps; red wraps round along the diagonals, so it has sharp edges.
Picture Gradient(int width, int height) {
    return PaintedPicture(width, height, [=](int x, int y) {
        return std::array{x * 255 / width, y * 255 / height, (x + y) % 256};
    });
}

struct PictureCase {
    const char* name;
    Picture picture;
    size_t maxBytes = MaxStreamSize;
};

class EncodedStream : public ::testing::TestWithParam<PictureCase> {};

TEST_P(EncodedStream, FollowsTheByteRules) {
    const std::vector<uint8_t> stream = EncodePicture(GetParam().picture, GetParam().maxBytes);
    const Layout layout = ReadLayout(stream);
    EXPECT_TRUE(layout.faults.empty()) << layout.faults.front();
    EXPECT_EQ(layout.startMarkers, 2);  // the start and the end marker
    EXPECT_EQ(layout.endMarkers, 1);
    EXPECT_TRUE(layout.endsWithEndMarker);
    EXPECT_EQ(layout.escapes, 0);
    EXPECT_EQ(layout.macroblocks, 1200);
    EXPECT_EQ(layout.codedBlocks + layout.repeatedBlocks, 7200);
    EXPECT_LE(layout.longestBlockCode, MaxBlockCodeBytes);
    EXPECT_GE(layout.longestZeroRun, 2);  // the runs vary
    EXPECT_LE(stream.size(), GetParam().maxBytes);

    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    EXPECT_EQ(
        vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()), output.data()),
        1);
}

// Noise at full resolution needs most of the camera's limit at the finest setting and
// far more than the smaller limits.
INSTANTIATE_TEST_SUITE_P(
    Pictures, EncodedStream,
    ::testing::Values(PictureCase{"Gradient", Gradient(800, 600)},
                      PictureCase{"Noise", NoisePicture(640, 480, 3)},
                      PictureCase{"NoiseInAThirdOfTheLimit", NoisePicture(640, 480, 4), 100000},
                      PictureCase{"NoiseInTheSmallestLimit", NoisePicture(640, 480, 5),
                                  MinStreamLimit},
                      PictureCase{"Black", UniformPicture(64, 48, 0, 0, 0)},
                      PictureCase{"OnePixel", UniformPicture(1, 1, 10, 120, 240)},
                      PictureCase{"WideStrip", Gradient(1000, 10)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EncodedStream, EmptyPictureGivesEmptyStream) { EXPECT_TRUE(EncodePicture(Picture()).empty()); }

// Uniform pictures come back as nearly the same colour, and every Y block after the
// first of its macroblock is a repeat (the others follow a block of another plane).
TEST(EncodedStream, UniformColoursSurviveTheRoundTrip) {
    const uint8_t colours[][3] = {{0, 0, 0},   {255, 255, 255}, {128, 128, 128},
                                  {0, 0, 255}, {30, 200, 90},   {250, 251, 3}};
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    for (const auto& colour : colours) {
        SCOPED_TRACE(::testing::Message()
                     << int(colour[0]) << "," << int(colour[1]) << "," << int(colour[2]));
        const std::vector<uint8_t> stream =
            EncodePicture(UniformPicture(17, 13, colour[0], colour[1], colour[2]));
        ASSERT_EQ(vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()),
                                        output.data()),
                  1);
        int worst = 0;
        for (size_t i = 0; i < output.size(); ++i)
            worst = std::max(worst, std::abs(output[i] - colour[i % 3]));
        EXPECT_LE(worst, 4);
        EXPECT_GE(ReadLayout(stream).repeatedBlocks, 3600);
    }
}

}  // namespace
}  // namespace torv
