// Quality on natural photographs: PSNR of the decoded stream against the 640 x 480
// frame the encoder was given.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "Decoder.h"
#include "Encoder.h"
#include "FrameScaling.h"
#include "ImageFile.h"

namespace torv {
namespace {

// Sums squared byte differences over every row, pairing frame row y with row FrameHeight - 1 - y
// of the decoded buffer, whose rows run bottom up and are read with the frame's stride.
double Psnr(const Picture& frame, const std::vector<uint8_t>& bottomUp) {
    double squares = 0;
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* expected = frame.row(y);
        const uint8_t* decoded =
            bottomUp.data() + static_cast<size_t>(FrameHeight - 1 - y) * frame.stride();
        for (size_t i = 0; i < frame.stride(); ++i) {
            const double difference = expected[i] - decoded[i];
            squares += difference * difference;
        }
    }
    // Example: a mean square of 40 gives 10 * log10(65025 / 40) ≈ 32.1 dB; identical pictures give
    // a mean square of 0 and an infinite result, which meets any bar.
    const double meanSquare = squares / frame.bytes.size();
    return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

struct PhotoTarget {
    const char* file;
    double minimumPsnr;  // the detailed textures get the lower bar
};

// The sanitizer build is several times slower, so it looks at a sample only.
#ifdef TORV_PHOTO_SAMPLE_ONLY
constexpr PhotoTarget Photos[] = {{"chelsea.png", 32}, {"gravel.png", 30}};
#else
constexpr PhotoTarget Photos[] = {
    {"astronaut.png", 32},       {"chelsea.png", 32}, {"coffee.png", 32},
    {"motorcycle_left.png", 32}, {"rocket.jpg", 32},  {"hubble_deep_field.jpg", 30},
    {"grass.png", 30},           {"gravel.png", 30},  {"brick.png", 30}};
#endif

TEST(PhotoQuality, DecodedPhotosStayCloseToTheirFrames) {
    const std::filesystem::path folder = TORV_PHOTO_DIR;
    // Every file is checked before any is encoded, so an incomplete set skips the whole test
    // instead of failing partway.
    for (const PhotoTarget& photo : Photos)
        if (!std::filesystem::exists(folder / photo.file))
            GTEST_SKIP() << "sample photographs missing in " << folder
                         << " (scripts/setup.sh: fetch_sample_photos)";
    double sum = 0;
    // One buffer of the decoder's fixed output size is reused for every photo.
    std::vector<uint8_t> decoded(vindel::DecodedPictureSize);
    for (const PhotoTarget& photo : Photos) {
        std::string error;
        const auto picture = ReadImage(folder / photo.file, &error);
        ASSERT_TRUE(picture) << error;
        // Only the encoding is timed; reading, decoding and scoring stay outside the measurement.
        const auto start = std::chrono::steady_clock::now();
        const std::vector<uint8_t> stream = EncodePicture(*picture);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        // A return of 1 counts as a successful decode; anything else stops the test before a PSNR
        // is computed.
        ASSERT_EQ(vindel::DecodePicture(stream.data(), static_cast<int32_t>(stream.size()),
                                        decoded.data()),
                  1);
        const double psnr = Psnr(ScaleToFrame(*picture), decoded);
        std::printf("%-22s %6.2f dB %7zu bytes %6.0f ms\n", photo.file, psnr, stream.size(),
                    took.count());
        EXPECT_GE(psnr, photo.minimumPsnr) << photo.file;
        sum += psnr;
    }
    // The mean over all photos must also reach 32 dB, so textures near their 30 dB floor must be
    // balanced by photos above 32.
    EXPECT_GE(sum / std::size(Photos), 32.0);
}

}  // namespace
}  // namespace torv
