/*
 * Checks the enlargement steps: doubling with interpolation, the plain stretch, the neighbour
 * filter and the whole pseudo-SXGA enlargement. Small cases are compared with pictures written out
 * by hand; random pictures are compared with the step-by-step versions in PlainEnlargement.
 */
#include <gtest/gtest.h>

#include <random>

#include "Enhance.h"
#include "PlainEnlargement.h"
#include "TestPictures.h"

namespace torv {
namespace {

using testing::NoisePicture;
using testing::UniformPicture;

// The width comes from the first row; each value fills all three channels of its pixel.
Picture GreyRows(std::initializer_list<std::vector<uint8_t>> rows) {
    Picture picture(static_cast<int>(rows.begin()->size()), static_cast<int>(rows.size()));
    int y = 0;
    for (const std::vector<uint8_t>& row : rows) {
        for (size_t x = 0; x < row.size(); ++x) std::fill_n(picture.row(y) + 3 * x, 3, row[x]);
        ++y;
    }
    return picture;
}

TEST(EnlargementTest, InterpolatesTheDocumentedTwoByTwoPicture) {
    // Stretched, the rows are 0 0 80 80 and 160 160 240 240, each twice; the corner pass sets (1,
    // 1) to 480 / 4 = 120, the side pass sets x 1, y 2 to 680 / 4 = 170, the ring pass sets x 2, y
    // 1 to 1010 / 8 = 126, and the outer ring keeps its stretched values.
    Picture picture = GreyRows({{0, 80}, {160, 240}});
    DoubleAndInterpolate(picture);
    EXPECT_EQ(
        picture,
        GreyRows({{0, 0, 80, 80}, {0, 120, 126, 80}, {160, 170, 240, 240}, {160, 160, 240, 240}}));
}

// No interpolation pass writes a pixel whose row and column are both even, so each source pixel
// survives at (2x, 2y), byte offset 6 * x.
TEST(EnlargementTest, KeepsTheOriginalPixelsAtEvenPlacesBeforeTheFilter) {
    std::mt19937 random(3);
    const Picture original = NoisePicture(9, 6, random);
    Picture enlarged = original;
    DoubleAndInterpolate(enlarged);
    for (int y = 0; y < original.height; ++y)
        for (int x = 0; x < original.width; ++x)
            EXPECT_TRUE(std::equal(original.row(y) + 3 * x, original.row(y) + 3 * x + 3,
                                   enlarged.row(2 * y) + 6 * x));
}

TEST(EnlargementTest, DoublesEverySizeAndKeepsUniformPicturesUniform) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2},    {3, 1},
                                         {1, 3}, {5, 4}, {640, 480}};
    for (auto [width, height] : sizes) {
        // One-pixel sizes check that pictures too small for any interpolated interior still
        // double.
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Picture picture = UniformPicture(width, height, 12, 200, 77);
        EnlargePseudoSxga(picture);
        EXPECT_EQ(picture, UniformPicture(2 * width, 2 * height, 12, 200, 77));
    }
    Picture empty;
    EnlargePseudoSxga(empty);
    EXPECT_EQ(empty, Picture());
}

// Each target pixel copies one source pixel: widening repeats pixels, narrowing drops them, rows
// and columns independently.
TEST(EnlargementTest, StretchesByRepeatingOrDroppingPixels) {
    const struct {
        Picture from;
        int width, height;
        Picture to;
    } cases[] = {
        {GreyRows({{1, 2, 3}}), 5, 1, GreyRows({{1, 1, 2, 2, 3}})},
        {GreyRows({{1, 2, 3, 4}}), 3, 1, GreyRows({{1, 2, 3}})},
        {GreyRows({{1}, {2}}), 2, 3, GreyRows({{1, 1}, {1, 1}, {2, 2}})},
        {GreyRows({{1, 2}, {3, 4}}), 4, 4,
         GreyRows({{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}})},
    };
    for (const auto& [from, width, height, to] : cases) {
        Picture picture = from;
        StretchPicture(picture, width, height);
        EXPECT_EQ(picture, to);
    }
}

TEST(EnlargementTest, FilterRemovesALoneOutlierAndKeepsStraightEdges) {
    Picture speck = UniformPicture(7, 7, 90, 90, 90);
    const Picture flat = speck;
    // Bytes 9 to 11 of row 3 are pixel (3, 3), the centre of the 7 x 7 picture.
    std::fill_n(speck.row(3) + 9, 3, 250);
    FilterNeighbours(speck);
    EXPECT_EQ(speck, flat);

    for (const Picture& edge :
         {GreyRows({{10, 10, 200, 200}, {10, 10, 200, 200}, {10, 10, 200, 200}}),
          GreyRows({{10, 10, 10}, {10, 10, 10}, {200, 200, 200}, {200, 200, 200}})}) {
        Picture filtered = edge;
        FilterNeighbours(filtered);
        EXPECT_EQ(filtered, edge);
    }
}

TEST(EnlargementTest, FastCodeMatchesThePlainOneOnRandomPictures) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        // Few levels make ties and equal neighbours common; many make every case rare.
        const int levels = round % 2 == 0 ? 3 : 256;
        const Picture original = NoisePicture(1 + random() % 17, 1 + random() % 13, random, levels);
        Picture interpolated = original;
        DoubleAndInterpolate(interpolated);
        Picture expected = original;
        StretchPicture(expected, 2 * original.width, 2 * original.height);
        testing::InterpolatePlainly(expected);
        ASSERT_EQ(interpolated, expected) << "round " << round;

        // round % 2 picks the levels and round % 4 the filter input, so all four pairings of few
        // or many levels with the original or interpolated picture occur.
        Picture filtered = round % 4 < 2 ? original : interpolated;
        expected = filtered;
        testing::FilterNeighboursPlainly(expected);
        FilterNeighbours(filtered);
        ASSERT_EQ(filtered, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace torv
