/*
 * Builds test pictures, either of one colour through PaintedPicture or of random bytes from a
 * seeded mt19937.
 */
#include "TestPictures.h"

namespace torv::testing {

Picture UniformPicture(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
    return PaintedPicture(width, height, [=](int, int) {
        return std::array<int, 3>{blue, green, red};
    });
}

Picture NoisePicture(int width, int height, std::mt19937& random, int levels) {
    Picture picture(width, height);
    // levels 256 gives step 1, and levels 3 gives step 127, so the values are 0, 127 and 254.
    const int step = 255 / (levels - 1);
    for (uint8_t& byte : picture.bytes) byte = static_cast<uint8_t>(random() % levels * step);
    return picture;
}

Picture NoisePicture(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    return NoisePicture(width, height, random);
}

}  // namespace torv::testing
