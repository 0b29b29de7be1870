#include <cstring>
#include <vector>

#include "Enhance.h"

namespace torv {
namespace {

// Sets each channel of E(y, x) to the truncated mean of the given pixels of the picture.
template <size_t N>
void Average(Picture& e, int y, int x, const int (&offsets)[N][2]) {
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (const auto& [dy, dx] : offsets) sum += e.row(y + dy)[3 * (x + dx) + c];
        e.row(y)[3 * x + c] = static_cast<uint8_t>(sum / static_cast<int>(N));
    }
}

constexpr int Corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int Sides[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
constexpr int Ring[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// Each pass reads only pixels that the pass does not write, so its order is free.
void Interpolate(Picture& e) {
    for (int y = 1; y < e.height - 1; y += 2)
        for (int x = 1; x < e.width - 1; x += 2) Average(e, y, x, Corners);
    for (int y = 2; y < e.height - 1; y += 2)
        for (int x = 1; x < e.width - 1; x += 2) Average(e, y, x, Sides);
    for (int y = 1; y < e.height - 1; y += 2)
        for (int x = 2; x < e.width - 1; x += 2) Average(e, y, x, Ring);
}

}  // namespace

void StretchPicture(Picture& picture, int width, int height) {
    Picture stretched(width > 0 ? width : 0, height > 0 ? height : 0);
    if (picture.width > 0 && picture.height > 0) {
        std::vector<size_t> sourceOffset(stretched.width);
        for (int x = 0; x < stretched.width; ++x)
            sourceOffset[x] = 3 * static_cast<size_t>(static_cast<int64_t>(x) * picture.width / width);
        for (int y = 0; y < stretched.height; ++y) {
            const uint8_t* source = picture.row(static_cast<int>(static_cast<int64_t>(y) * picture.height / height));
            uint8_t* target = stretched.row(y);
            for (int x = 0; x < stretched.width; ++x) std::memcpy(target + 3 * x, source + sourceOffset[x], 3);
        }
    }
    picture = std::move(stretched);
}

void DoubleAndInterpolate(Picture& picture) {
    StretchPicture(picture, 2 * picture.width, 2 * picture.height);
    Interpolate(picture);
}

void EnlargePseudoSxga(Picture& picture) {
    DoubleAndInterpolate(picture);
    FilterNeighbours(picture);
}

}  // namespace torv
