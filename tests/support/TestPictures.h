// Small made-up pictures for tests that need a picture of a kind, not a particular one.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "Picture.h"

namespace torv::testing {

// Pixel (x, y) is paint(x, y): {blue, green, red}, each value taken modulo 256.
template <class Paint>
Picture PaintedPicture(int width, int height, Paint paint) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> colour = paint(x, y);
            for (int c = 0; c < 3; ++c) picture.row(y)[3 * x + c] = static_cast<uint8_t>(colour[c]);
        }
    return picture;
}

Picture UniformPicture(int width, int height, uint8_t blue, uint8_t green, uint8_t red);

// Every byte drawn on its own from `random`, as one of `levels` evenly spaced values
// from 0 (few levels make ties common).
Picture NoisePicture(int width, int height, std::mt19937& random, int levels = 256);
Picture NoisePicture(int width, int height, unsigned seed);

}  // namespace torv::testing
