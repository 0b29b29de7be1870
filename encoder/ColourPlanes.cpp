#include "ColourPlanes.h"

#include <algorithm>
#include <array>

#include "FrameScaling.h"

namespace torv {
namespace {

constexpr int ChromaWidth = FrameWidth / 2;
constexpr int ChromaHeight = FrameHeight / 2;

using Matrix = std::array<std::array<double, 3>, 3>;

// The decoder's colour factors: rows blue, green, red; columns Y - 16, Cb - 128,
// Cr - 128. A channel is the sum of factor x difference / 256, each term truncated
// towards zero on its own.
constexpr int ColourFactors[3][3] = {{297, 519, 0}, {300, -100, -207}, {299, 0, 411}};

constexpr Matrix ToColour = [] {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = ColourFactors[r][c] / 256.0;
    return m;
}();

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

std::array<double, 3> Multiply(const Matrix& m, const std::array<double, 3>& v) {
    std::array<double, 3> product{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) product[r] += m[r][c] * v[c];
    return product;
}

// Y - 16, Cb - 128 and Cr - 128 that the decoder turns into this blue, green, red. It
// truncates each term towards zero, which costs about half a unit per term in the
// direction of the term's sign; the colour is moved by that much before inverting.
std::array<double, 3> PlaneValues(const std::array<double, 3>& colour) {
    static const Matrix toPlanes = Inverse(ToColour);
    const std::array<double, 3> plain = Multiply(toPlanes, colour);
    auto loss = [](double term) { return term > 0 ? 0.5 : term < 0 ? -0.5 : 0.0; };
    const double y = loss(plain[0]), blue = loss(plain[1]), red = loss(plain[2]);
    return Multiply(toPlanes,
                    {colour[0] + y + blue, colour[1] + y - blue - red, colour[2] + y + red});
}

// The decoder's chroma contribution to blue, green and red, exactly.
std::array<int, 3> ChromaTerms(int blue, int red) {
    std::array<int, 3> terms{};
    for (int c = 0; c < 3; ++c)
        terms[c] = ColourFactors[c][1] * blue / 256 + ColourFactors[c][2] * red / 256;
    return terms;
}

float Sample(double value) { return static_cast<float>(std::clamp(value, 16.0, 240.0)); }

}  // namespace

ChromaPlanes ChromaTargets(const Picture& frame) {
    std::vector<double> blue(ChromaWidth * ChromaHeight), red(blue.size());
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* pixel = frame.row(y);
        for (int x = 0; x < FrameWidth; ++x, pixel += 3) {
            const std::array<double, 3> s =
                PlaneValues({pixel[0] * 1.0, pixel[1] * 1.0, pixel[2] * 1.0});
            const int chroma = (y / 2) * ChromaWidth + x / 2;
            blue[chroma] += s[1] / 4;
            red[chroma] += s[2] / 4;
        }
    }
    ChromaPlanes planes{std::vector<float>(blue.size()), std::vector<float>(red.size())};
    for (size_t i = 0; i < blue.size(); ++i) {
        planes.blueDifference[i] = Sample(128 + blue[i]);
        planes.redDifference[i] = Sample(128 + red[i]);
    }
    return planes;
}

std::vector<float> LumaTargets(const Picture& frame, std::span<const uint8_t> blueDifference,
                               std::span<const uint8_t> redDifference) {
    // Least squares over the three channels. The chroma terms are known exactly; the
    // luma term loses half a unit on average to truncation, given back here.
    double lumaWeight = 0;
    for (const auto& row : ToColour) lumaWeight += row[0] * row[0];
    std::vector<float> luma(FrameWidth * FrameHeight);
    for (int y = 0; y < FrameHeight; ++y) {
        const uint8_t* pixel = frame.row(y);
        for (int x = 0; x < FrameWidth; ++x, pixel += 3) {
            const int chroma = (y / 2) * ChromaWidth + x / 2;
            const std::array<int, 3> chromaTerms =
                ChromaTerms(blueDifference[chroma] - 128, redDifference[chroma] - 128);
            double sum = 0;
            for (int c = 0; c < 3; ++c) sum += ToColour[c][0] * (pixel[c] - chromaTerms[c] + 0.5);
            luma[y * FrameWidth + x] = Sample(16 + sum / lumaWeight);
        }
    }
    return luma;
}

}  // namespace torv
