/*
 * Checks BoostSaturation on colours with known results, the level map BoostedSaturation, and how
 * the boost sizes its destination and behaves in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "Enhance.h"
#include "TestPictures.h"

namespace torv {
namespace {

using Rgb = std::array<int, 3>;

Rgb Boosted(Rgb rgb) {
    Picture picture(1, 1);
    // Bytes are stored blue, green, red, so the colour is reversed on the way in and back out.
    picture.bytes = {uint8_t(rgb[2]), uint8_t(rgb[1]), uint8_t(rgb[0])};
    BoostSaturation(picture, picture);
    return {picture.bytes[2], picture.bytes[1], picture.bytes[0]};
}

TEST(SaturationTest, BoostsKnownColoursExactly) {
    const std::pair<Rgb, Rgb> cases[] = {
        {{200, 180, 160}, {200, 175, 151}},
        {{100, 50, 50}, {100, 47, 47}},
        {{60, 120, 200}, {57, 120, 200}},
        {{10, 20, 30}, {9, 20, 30}},
        {{200, 100, 100}, {200, 94, 94}},  // hue 384 folds back to red
        // Greys, primaries and secondaries keep their values.
        {{0, 0, 0}, {0, 0, 0}},
        {{128, 128, 128}, {128, 128, 128}},
        {{255, 255, 255}, {255, 255, 255}},
        {{255, 0, 0}, {255, 0, 0}},
        {{0, 255, 0}, {0, 255, 0}},
        {{0, 0, 255}, {0, 0, 255}},
        {{255, 255, 0}, {255, 255, 0}},
        {{0, 255, 255}, {0, 255, 255}},
        {{255, 0, 255}, {255, 0, 255}},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(Boosted(from), to) << from[0] << " " << from[1] << " " << from[2];
}

TEST(SaturationTest, GainsAboutFivePercentOfTheWayToFull) {
    // Each pair maps a saturation level to its boosted level; 0 and 255 stay fixed.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 14}, {100, 108}, {200, 203}, {255, 255}};
    for (auto [from, to] : cases) EXPECT_EQ(BoostedSaturation(from), to) << from;
}

TEST(SaturationTest, KeepsTheLargestValueAndFillsADestinationOfAnySize) {
    const Picture source = testing::NoisePicture(37, 23, 7);
    Picture destination(2, 2);
    // The 2 x 2 destination must be resized to the source's 37 x 23.
    BoostSaturation(destination, source);
    ASSERT_EQ(destination.width, source.width);
    ASSERT_EQ(destination.height, source.height);
    // The largest channel of each pixel is unchanged while the others may move.
    for (size_t i = 0; i < source.bytes.size(); i += 3)
        EXPECT_EQ(*std::max_element(&source.bytes[i], &source.bytes[i + 3]),
                  *std::max_element(&destination.bytes[i], &destination.bytes[i + 3]));
    Picture inPlace = source;
    BoostSaturation(inPlace, inPlace);
    // Boosting in place must give the same bytes as a separate destination.
    EXPECT_EQ(inPlace, destination);
}

}  // namespace
}  // namespace torv
