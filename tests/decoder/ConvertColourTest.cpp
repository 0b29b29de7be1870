/*
 * Checks ConvertColour, which turns the Y, Cb and Cr planes into a 640 by 480 picture of three
 * bytes a pixel in blue, green, red order. Each row is 1920 bytes, and the buffer holds the bottom
 * row first. Fill sets each plane to one value so that every pixel should convert the same way,
 * and At reads a pixel counted from the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "DecoderFixture.h"

namespace vindel {
namespace {

using Pixel = std::array<uint8_t, 3>;  // blue, green, red

class ConvertColourTest : public DecoderFixture {
  protected:
    void Fill(uint8_t y, uint8_t cb, uint8_t cr) {
        for (auto [plane, value] :
             {std::pair{LumaPlane, y}, {BlueDifferencePlane, cb}, {RedDifferencePlane, cr}})
            std::fill(context.planes[plane].pixels.begin(), context.planes[plane].pixels.end(),
                      value);
    }
    // Picture pixel (x, y), counted from the top: the buffer holds the bottom row first.
    Pixel At(int x, int y) const {
        // Picture row y sits at buffer row 479 - y; 1920 bytes a row, three bytes a pixel.
        const uint8_t* p = &output[(479 - y) * 1920 + 3 * x];
        return {p[0], p[1], p[2]};
    }
};

TEST_F(ConvertColourTest, SamplesToBlueGreenRed) {
    struct Case {
        uint8_t y, cb, cr;
        Pixel pixel;
    };
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},
        {128, 128, 128, {129, 131, 130}},  // grey is not exactly neutral
        {240, 128, 128, {255, 255, 255}},  // sums 259, 262, 261
        {100, 16, 240, {0, 51, 255}},      // 97 - 227, 98 + 43 - 90, 98 + 179
        {128, 127, 128, {127, 131, 130}},  // terms -2 and 0: truncated towards zero
        {128, 128, 127, {129, 131, 129}},  // terms 0 and -1
        {60, 200, 50, {196, 86, 0}},
    };
    // Each case checks opposite corners, so a wrong row order or a wrong offset would show.
    for (const Case& c : cases) {
        Fill(c.y, c.cb, c.cr);
        ConvertColour(context);
        EXPECT_EQ(At(0, 0), c.pixel) << int{c.y} << " " << int{c.cb} << " " << int{c.cr};
        EXPECT_EQ(At(639, 479), c.pixel);
    }
}

TEST_F(ConvertColourTest, TopPlaneRowIsTheLastBufferRow) {
    // Only plane row 0 is white. It must come out as the last 1920 bytes of the buffer, with every
    // other byte 0.
    Fill(16, 128, 128);
    std::fill_n(context.planes[LumaPlane].pixels.begin(), 640, 240);
    ConvertColour(context);
    EXPECT_TRUE(std::all_of(output.end() - 1920, output.end(), [](uint8_t b) { return b == 255; }));
    EXPECT_TRUE(std::all_of(output.begin(), output.end() - 1920, [](uint8_t b) { return b == 0; }));
}

TEST_F(ConvertColourTest, OneChromaSampleServesTwoByTwoPixels) {
    // Chroma sample 0 covers pixels (0,0) to (1,1). Everywhere else, Y 100 with neutral chroma
    // gives 97, 98, 98.
    Fill(100, 128, 128);
    context.planes[BlueDifferencePlane].pixels[0] = 16;
    context.planes[RedDifferencePlane].pixels[0] = 240;
    ConvertColour(context);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        EXPECT_EQ(At(x, y), (Pixel{0, 51, 255})) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {2, 2}})
        EXPECT_EQ(At(x, y), (Pixel{97, 98, 98})) << x << "," << y;
}

}  // namespace
}  // namespace vindel
