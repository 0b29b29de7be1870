#include "ColourPlanes.h"

#include <algorithm>
#include <array>

#include "FrameScaling.h"

namespace torv {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Rows blue, green, red; columns Y - 16, Cb - 128, Cr - 128: the decoder's factors / 256.
constexpr Matrix ToColour = {{{297 / 256.0, 519 / 256.0, 0},
                              {300 / 256.0, -100 / 256.0, -207 / 256.0},
                              {299 / 256.0, 0, 411 / 256.0}}};

Matrix Inverse(const Matrix& m) {
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix inverse{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cofactor of m[c][r], from the rows and columns other than c and r.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            inverse[r][c] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / determinant;
        }
    return inverse;
}

float Sample(double value) { return static_cast<float>(std::clamp(value, 16.0, 240.0)); }

}  // namespace

ColourPlanes SplitIntoPlanes(const Picture& frame) {
    static const Matrix toPlanes = Inverse(ToColour);
    constexpr int ChromaWidth = FrameWidth / 2;
    ColourPlanes planes;
    planes.luma.resize(FrameWidth * FrameHeight);
    std::vector<double> blue(ChromaWidth * (FrameHeight / 2)), red(blue.size());
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* pixel = frame.row(y);
        for (int x = 0; x < FrameWidth; ++x, pixel += 3) {
            const std::array<double, 3> colour = {pixel[0] * 1.0, pixel[1] * 1.0, pixel[2] * 1.0};
            std::array<double, 3> s{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) s[r] += toPlanes[r][c] * colour[c];
            planes.luma[y * FrameWidth + x] = Sample(16 + s[0]);
            const int chroma = (y / 2) * ChromaWidth + x / 2;
            blue[chroma] += s[1] / 4;
            red[chroma] += s[2] / 4;
        }
    }
    planes.blueDifference.resize(blue.size());
    planes.redDifference.resize(red.size());
    for (size_t i = 0; i < blue.size(); ++i) {
        planes.blueDifference[i] = Sample(128 + blue[i]);
        planes.redDifference[i] = Sample(128 + red[i]);
    }
    return planes;
}

}  // namespace torv
