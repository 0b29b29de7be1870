#include <gtest/gtest.h>

#include <functional>

#include "FrameScaling.h"
#include "TestPictures.h"

namespace torv {
namespace {

using Painter = std::function<uint8_t(int x, int y)>;

// A grey picture: each of the three channels of pixel (x, y) is paint(x, y).
Picture Paint(int width, int height, const Painter& paint) {
    return testing::PaintedPicture(width, height, [&](int x, int y) {
        const int grey = paint(x, y);
        return std::array{grey, grey, grey};
    });
}

struct ScaleCase {
    const char* name;
    Picture input;
    Painter expected;  // the grey value of frame pixel (x, y)
};

class ScaleToFrameCases : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToFrameCases, CropsToTheCentreAndAveragesTheArea) {
    const ScaleCase& c = GetParam();
    const Picture frame = ScaleToFrame(c.input);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(frame.row(y)[3 * x + channel], c.expected(x, y))
                    << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaleToFrameCases,
    ::testing::Values(
        ScaleCase{"OnePixel", Paint(1, 1, [](int, int) { return 77; }),
                  [](int, int) { return 77; }},
        // The 4:3 cut of 3 x 1 spans x = 0.83..2.17: a sixth of the outer pixels.
        ScaleCase{"ThreeByOne", Paint(3, 1, [](int x, int) { return 10 + 100 * x; }),
                  [](int x, int) { return x < 80    ? 10
                                          : x < 560 ? 110
                                                    : 210; }},
        // The cut of 1000 x 10 is 13.3 pixels wide around x = 500.
        ScaleCase{"WideStrip", Paint(1000, 10, [](int x, int) { return x < 500 ? 20 : 220; }),
                  [](int x, int) { return x < 320 ? 20 : 220; }},
        // A tall picture loses its top and bottom quarters.
        ScaleCase{"TallPicture",
                  Paint(640, 960, [](int, int y) { return y < 240   ? 0
                                                          : y < 720 ? 99
                                                                    : 255; }),
                  [](int, int) { return 99; }},
        // Halving averages every 2 x 2 square.
        ScaleCase{"Halving", Paint(1280, 960, [](int x, int y) { return (x + y) % 2 ? 200 : 0; }),
                  [](int, int) { return 100; }},
        // Scaling by 1.5 mixes a third of a neighbour into every other pixel.
        ScaleCase{"ThreeToTwo", Paint(960, 720, [](int x, int) { return x % 3 == 1 ? 90 : 0; }),
                  [](int, int) { return 30; }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace torv
