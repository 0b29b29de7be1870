/*
 * Checks CorrectTone and ComputeToneCurve on synthetic grey pictures. It tests exact
 * level-to-level mappings for three known histograms, the shape of the curve for uniform grey, and
 * that grey pixels stay grey while tiny and empty pictures pass through.
 */
#include <gtest/gtest.h>

#include "Enhance.h"

namespace torv {
namespace {

// Gives all three channels of a pixel the same level; i / 3 turns a byte index into a pixel index,
// so level is called with pixel numbers.
Picture GreyPicture(int width, int height, uint8_t (*level)(int index)) {
    Picture picture(width, height);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = level(static_cast<int>(i / 3));
    return picture;
}

// The byte that value v of a grey pixel becomes in a picture corrected as a whole.
uint8_t Mapped(const Picture& corrected, const Picture& original, uint8_t v) {
    // Finds the first byte equal to v in the original and returns the corrected byte at that same
    // index, so it needs a correction that treats each level alike wherever it occurs.
    for (size_t i = 0; i < original.bytes.size(); ++i)
        if (original.bytes[i] == v) return corrected.bytes[i];
    ADD_FAILURE() << "no byte " << int{v};
    return 0;
}

TEST(ToneTest, MapsLevelsOfKnownPicturesExactly) {
    const struct {
        const char* name;
        Picture picture;
        std::vector<std::pair<uint8_t, uint8_t>> mapping;
    } cases[] = {
        {"uniform grey 128",
         GreyPicture(640, 480, [](int) -> uint8_t { return 128; }),
         {{128, 133}}},
        {"1200 pixels a level",
         GreyPicture(640, 480, [](int i) { return uint8_t(i / 1200); }),
         {{0, 3}, {1, 3}, {10, 10}, {64, 65}, {128, 129}, {200, 202}, {254, 254}, {255, 255}}},
        {"half black, half white",
         GreyPicture(640, 480, [](int i) { return uint8_t(i < 640 * 240 ? 0 : 255); }),
         {{0, 119}, {255, 255}}},
    };
    // With 640 x 480 = 307200 pixels, i / 1200 gives each of the 256 levels to exactly 1200
    // pixels, and the half-and-half case puts the first 153600 pixels at 0.
    for (const auto& [name, picture, mapping] : cases) {
        SCOPED_TRACE(name);
        Picture corrected = picture;
        CorrectTone(corrected);
        for (auto [from, to] : mapping)
            EXPECT_EQ(Mapped(corrected, picture, from), to) << int{from};
    }
}

TEST(ToneTest, CurveOfUniformGreyPeaksNearTheDocumentedValue) {
    const ToneCurve curve =
        ComputeToneCurve(GreyPicture(640, 480, [](int) -> uint8_t { return 128; }));
    EXPECT_NEAR(curve[128], 139.24f, 0.005f);
    EXPECT_EQ(curve[255], 255.0f);
    // The curve must never decrease and must end at exactly 255.
    EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end()));
}

TEST(ToneTest, GreyStaysGreyAndTinyPicturesWork) {
    Picture picture(3, 1);
    const uint8_t bytes[] = {40, 40, 40, 10, 200, 90, 250, 250, 250};
    picture.bytes.assign(std::begin(bytes), std::end(bytes));
    CorrectTone(picture);
    // Pixels 0 and 2 are grey; pixel 1 is coloured and only sits between them.
    for (int pixel : {0, 2}) {
        EXPECT_EQ(picture.bytes[3 * pixel], picture.bytes[3 * pixel + 1]);
        EXPECT_EQ(picture.bytes[3 * pixel], picture.bytes[3 * pixel + 2]);
    }
    // The empty and one- or two-pixel pictures only have to go through without crashing; nothing
    // about their bytes is checked.
    for (Picture tiny : {Picture(), Picture(1, 1), Picture(2, 1), Picture(1, 2)}) CorrectTone(tiny);
}

}  // namespace
}  // namespace torv
