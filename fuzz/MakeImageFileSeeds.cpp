// Writes the picture reader's fuzzing seed corpus into a directory: one small picture
// in every layout the reader accepts, from the test fixtures and this project's own
// JPEG writer.
#include "ImageFile.h"
#include "ImageFixtures.h"
#include "SeedCorpus.h"

namespace {

torv::fuzz::Seeds Seeds() {
    using torv::testing::JpegKind;
    using torv::testing::PngKind;
    // An odd width, so that BMP rows carry fill bytes.
    const torv::Picture pattern = torv::testing::Pattern(7, 5);
    const torv::Picture gradient = torv::testing::Gradient(24, 17);
    torv::fuzz::Seeds seeds = {
        {"bmp24-bottom-up", torv::testing::BmpFile(pattern, 24, false)},
        {"bmp24-top-down", torv::testing::BmpFile(pattern, 24, true)},
        {"bmp32-bottom-up", torv::testing::BmpFile(pattern, 32, false)},
        {"bmp32-top-down", torv::testing::BmpFile(pattern, 32, true)},
        {"ppm", torv::testing::PpmFile(pattern)},
        {"png-rgb", torv::testing::PngFile(pattern, PngKind::Rgb)},
        {"png-gray", torv::testing::PngFile(pattern, PngKind::Gray)},
        {"png-rgb-alpha", torv::testing::PngFile(pattern, PngKind::RgbAlpha)},
        {"png-palette", torv::testing::PngFile(pattern, PngKind::Palette)},
        {"png-interlaced", torv::testing::PngFile(pattern, PngKind::Interlaced)},
        {"jpeg-colour", torv::testing::JpegFile(gradient, JpegKind::Colour)},
        {"jpeg-gray", torv::testing::JpegFile(gradient, JpegKind::Gray)},
        {"jpeg-cmyk", torv::testing::JpegFile(gradient, JpegKind::Cmyk)},
    };
    // The writer's defaults subsample the colour, unlike the fixtures.
    if (std::optional<std::vector<uint8_t>> jpeg = torv::EncodeJpeg(gradient, 75))
        seeds.emplace_back("jpeg-subsampled", *jpeg);
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    return torv::fuzz::WriteSeedCorpus(argc, argv, "make_imagefile_seeds", Seeds);
}
