// Every vector kernel set this processor runs against the plain kernels, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>

#include "Enhance.h"
#include "EnhanceKernels.h"
#include "ImageFile.h"
#include "PlainEnlargement.h"
#include "TestPictures.h"

namespace torv {
namespace {

const EnhanceKernels& Plain() { return EnhanceKernelsFor(SimdSet::None); }

// The vector sets, each with its name for the failure messages.
std::vector<std::pair<std::string, const EnhanceKernels*>> VectorSets() {
    std::vector<std::pair<std::string, const EnhanceKernels*>> sets;
    for (SimdSet set : AvailableSimdSets())
        if (set != SimdSet::None)
            sets.emplace_back(std::string(SimdSetName(set)), &EnhanceKernelsFor(set));
    return sets;
}

// The kernel-driven operations on copies of picture, with each vector set and the plain
// one. The saturation boost also runs in place, as the chain runs it.
void ExpectSameAsPlain(const Picture& picture, const std::string& what) {
    const auto run = [&](const EnhanceKernels& with) {
        Picture boosted;
        BoostSaturation(boosted, picture, with);
        Picture boostedInPlace = picture;
        BoostSaturation(boostedInPlace, boostedInPlace, with);
        Picture filtered = picture;
        FilterNeighbours(filtered, with);
        Picture enlarged = picture;
        EnlargePseudoSxga(enlarged, with);
        return std::tuple(boosted, boostedInPlace, filtered, enlarged);
    };
    const auto [plainBoosted, plainBoostedInPlace, plainFiltered, plainEnlarged] = run(Plain());
    ASSERT_EQ(plainBoostedInPlace, plainBoosted) << what << ": plain saturation in place";
    for (const auto& [name, kernels] : VectorSets()) {
        const auto [boosted, boostedInPlace, filtered, enlarged] = run(*kernels);
        ASSERT_EQ(boosted, plainBoosted) << name << " " << what << ": saturation";
        ASSERT_EQ(boostedInPlace, plainBoosted) << name << " " << what << ": saturation in place";
        ASSERT_EQ(filtered, plainFiltered) << name << " " << what << ": neighbour filter";
        ASSERT_EQ(enlarged, plainEnlarged) << name << " " << what << ": enlargement";
    }
}

// Pictures of a random size made of a few random colours in random proportions: spiky
// histograms with empty levels between, unlike noise, whose levels crowd the middle.
TEST(KernelParityTest, ToneOnRandomHistograms) {
    std::mt19937 random(9);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::array<uint8_t, 3>> colours(1 + random() % 40);
        for (auto& colour : colours)
            for (uint8_t& byte : colour) byte = static_cast<uint8_t>(random());
        std::vector<unsigned> weights(colours.size());
        for (unsigned& weight : weights) weight = 1 + random() % 100;
        std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
        Picture picture(1 + random() % 300, 1 + random() % 200);
        for (size_t i = 0; i < picture.bytes.size(); i += 3) {
            const auto& colour = colours[pick(random)];
            std::copy(colour.begin(), colour.end(), picture.bytes.begin() + i);
        }
        Picture expected = picture;
        CorrectTone(expected, Plain());
        for (const auto& [name, kernels] : VectorSets()) {
            ASSERT_EQ(ComputeToneCurve(picture, *kernels), ComputeToneCurve(picture, Plain()))
                << name << ", round " << round;
            Picture corrected = picture;
            CorrectTone(corrected, *kernels);
            ASSERT_EQ(corrected, expected) << name << ", round " << round;
        }
    }
}

// Tone curves only make rising maps; the kernels must take any map, for every byte value
// at every place in a vector and in the tail.
TEST(KernelParityTest, MapBytesWithRandomMaps) {
    std::mt19937 random(3);
    std::vector<uint8_t> bytes(256 * 33 + 31);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + i / 256);
    for (int round = 0; round < 20; ++round) {
        uint8_t map[256];
        for (uint8_t& entry : map) entry = static_cast<uint8_t>(random());
        std::vector<uint8_t> expected = bytes;
        Plain().mapBytes(expected.data(), expected.size(), map);
        for (const auto& [name, kernels] : VectorSets()) {
            std::vector<uint8_t> mapped = bytes;
            kernels->mapBytes(mapped.data(), mapped.size(), map);
            ASSERT_EQ(mapped, expected) << name << ", round " << round;
        }
    }
}

TEST(KernelParityTest, SaturationOfEveryColour) {
    // One picture per red value, holding every green and blue.
    Picture colours(256, 256);
    for (const auto& [name, kernels] : VectorSets())
        for (int red = 0; red < 256; ++red) {
            for (int i = 0; i < 256 * 256; ++i) {
                colours.bytes[3 * i] = static_cast<uint8_t>(i);
                colours.bytes[3 * i + 1] = static_cast<uint8_t>(i >> 8);
                colours.bytes[3 * i + 2] = static_cast<uint8_t>(red);
            }
            Picture expected, boosted;
            BoostSaturation(expected, colours, Plain());
            BoostSaturation(boosted, colours, *kernels);
            ASSERT_EQ(boosted, expected) << name << ", red " << red;
        }
}

// The interpolation is one code for every set: it is held against the passes written out.
TEST(KernelParityTest, RandomPicturesOfEverySizeUpTo67By43) {
    std::mt19937 random(5);
    for (int width = 1; width <= 67; ++width)
        for (int height = 1; height <= 43; ++height) {
            const std::string size = std::to_string(width) + " x " + std::to_string(height);
            // Few levels make ties and equal neighbours common; many make them rare.
            const int levels = (width + height) % 2 == 0 ? 3 : 256;
            const Picture picture = testing::NoisePicture(width, height, random, levels);
            Picture interpolated = picture;
            DoubleAndInterpolate(interpolated);
            Picture expected = picture;
            StretchPicture(expected, 2 * width, 2 * height);
            testing::InterpolatePlainly(expected);
            ASSERT_EQ(interpolated, expected) << size << ": interpolation";
            ExpectSameAsPlain(picture, size);
            if (HasFatalFailure()) return;
        }
}

TEST(KernelParityTest, Photographs) {
    const std::filesystem::path folder = TORV_PHOTO_DIR;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no sample photographs in " << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::optional<Picture> photo = ReadImage(entry.path());
        if (!photo) continue;
        StretchPicture(*photo, 640, 480);
        ExpectSameAsPlain(*photo, entry.path().filename().string());
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace torv
