// Writes the decoder fuzzer's seed corpus into a directory: pictures as the encoder
// makes them, hand-built pictures, varied and uniform, and a few framing fragments.
#include <random>
#include <string>

#include "Encoder.h"
#include "SeedCorpus.h"
#include "StreamBuilder.h"

namespace {

using torv::testing::StreamBuilder;

// Smooth colour ramps with a band of noise across the middle: flat, graded and busy
// blocks in one picture.
torv::Picture SyntheticPicture(uint32_t seed) {
    std::mt19937 random(seed);
    torv::Picture picture(640, 480);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* pixel = picture.row(y);
        for (int x = 0; x < picture.width; ++x, pixel += 3) {
            const bool noisy = y > 160 && y < 320;
            pixel[0] = static_cast<uint8_t>(noisy ? random() : x * 255 / 639);
            pixel[1] = static_cast<uint8_t>(noisy ? random() : y * 255 / 479);
            pixel[2] = static_cast<uint8_t>((x + y + seed * 40) % 256);
        }
    }
    return picture;
}

torv::fuzz::Seeds Seeds() {
    torv::fuzz::Seeds seeds = {
        {"uniform-dc", torv::testing::UniformPicture({160, 10})},
        {"uniform-repeat", torv::testing::UniformPicture({torv::testing::RepeatMarker})},
        {"short-picture", torv::testing::UniformPicture({176, 64, 131, 15}, 3)},
        {"escapes", StreamBuilder().Start().Marker(96, 8).Marker(96, 1).Bytes({5, 6}).End().data},
    };
    for (uint32_t seed = 1; seed <= 4; ++seed)
        seeds.emplace_back("varied-" + std::to_string(seed), torv::testing::VariedPicture(seed));
    for (uint32_t seed = 1; seed <= 2; ++seed) {
        const torv::Picture picture = SyntheticPicture(seed);
        seeds.emplace_back("encoded-" + std::to_string(seed), torv::EncodePicture(picture));
        seeds.emplace_back("encoded-coarse-" + std::to_string(seed),
                           torv::EncodePicture(picture, torv::MinStreamLimit));
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    return torv::fuzz::WriteSeedCorpus(argc, argv, "make_decoder_seeds", Seeds);
}
