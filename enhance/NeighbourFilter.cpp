#include <algorithm>
#include <cstring>
#include <vector>

#include "Enhance.h"

namespace torv {
namespace {

int Distance(const uint8_t* a, const uint8_t* b) {
    const int blue = a[0] - b[0];
    const int green = a[1] - b[1];
    const int red = a[2] - b[2];
    return blue * blue + green * green + red * red;
}

int SquaredLength(const uint8_t* p) { return p[0] * p[0] + p[1] * p[1] + p[2] * p[2]; }

// Three consecutive rows of the picture as it was before filtering, each inside a
// one-pixel ring that repeats the nearest edge pixel (rows above and below the picture
// repeat its first and last row). Enough for the 3 x 3 window of every pixel of the
// middle row, while the picture itself is overwritten row by row.
class RingBand {
  public:
    explicit RingBand(const Picture& picture)
        : picture_(picture), stride_(picture.stride() + 6), rows_(3 * stride_) {}

    int width() const { return picture_.width + 2; }

    // Copies picture row clamp(y) into the band as ring row y + 1, replacing the row
    // loaded three calls before; call with y from -1 upwards, each y once, before the
    // filter overwrites that picture row.
    void Load(int y) {
        const uint8_t* source = picture_.row(std::clamp(y, 0, picture_.height - 1));
        uint8_t* target = Row(y);
        std::memcpy(target, source, 3);
        std::memcpy(target + 3, source, picture_.stride());
        std::memcpy(target + 3 + picture_.stride(), source + picture_.stride() - 3, 3);
    }

    // The ring row of picture row y, y from -1 to height; valid for the last three loaded.
    const uint8_t* Row(int y) const { return rows_.data() + stride_ * ((y + 3) % 3); }
    uint8_t* Row(int y) { return rows_.data() + stride_ * ((y + 3) % 3); }

  private:
    const Picture& picture_;
    size_t stride_;
    std::vector<uint8_t> rows_;
};

// The distance from each pixel of one ring row to four of its neighbours, indexed by
// ring column; every pair of adjacent pixels is measured once, from its upper or left end.
struct PairDistances {
    std::vector<int> right, down, downRight, downLeft;

    explicit PairDistances(int width)
        : right(width), down(width), downRight(width), downLeft(width) {}

    void Measure(const uint8_t* row, const uint8_t* below, int width) {
        for (int x = 0; x + 1 < width; ++x) {
            right[x] = Distance(row + 3 * x, row + 3 * (x + 1));
            downRight[x] = Distance(row + 3 * x, below + 3 * (x + 1));
            downLeft[x + 1] = Distance(row + 3 * (x + 1), below + 3 * x);
        }
        for (int x = 0; x < width; ++x) down[x] = Distance(row + 3 * x, below + 3 * x);
    }
};

// Per ring column, the sum of three ring rows, per channel.
void SumColumns(const uint8_t* up, const uint8_t* middle, const uint8_t* down,
                std::vector<int>& sums) {
    const size_t size = sums.size();
    for (size_t i = 0; i < size; ++i) sums[i] = up[i] + middle[i] + down[i];
}

// Where each place of the window's order lies: band row, and column offset.
constexpr int RowOf[8] = {0, 0, 0, 1, 1, 2, 2, 2};
constexpr int ColumnOf[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

// Per ring column, the nearest neighbour of the pixel there: its distance and its place
// in the window's order (upper left, up, upper right, left, right, lower left, down,
// lower right) in one key, distance * 8 + place, so that the smallest key is the nearest
// neighbour and, among equally near ones, the first.
void NearestKeys(const PairDistances& above, const PairDistances& here, int ringWidth,
                 std::vector<int>& keys) {
    // Plain pointers, so that the compiler sees no aliasing and vectorises the loop.
    const int* upperLeft = above.downRight.data();
    const int* up = above.down.data();
    const int* upperRight = above.downLeft.data();
    const int* sideways = here.right.data();
    const int* lowerLeft = here.downLeft.data();
    const int* down = here.down.data();
    const int* lowerRight = here.downRight.data();
    int* out = keys.data();
    for (int x = 1; x < ringWidth - 1; ++x) {
        int smallest = upperLeft[x - 1] * 8;
        smallest = std::min(smallest, up[x] * 8 + 1);
        smallest = std::min(smallest, upperRight[x + 1] * 8 + 2);
        smallest = std::min(smallest, sideways[x - 1] * 8 + 3);
        smallest = std::min(smallest, sideways[x] * 8 + 4);
        smallest = std::min(smallest, lowerLeft[x] * 8 + 5);
        smallest = std::min(smallest, down[x] * 8 + 6);
        smallest = std::min(smallest, lowerRight[x] * 8 + 7);
        out[x] = smallest;
    }
}

}  // namespace

// For the nearest neighbour X (the first of equally near ones) of C, with S the sum of
// C's eight neighbours, d the distance of X to C and |P| the length of a pixel as a
// vector: D(X) - D(C) = d + 8(|X|² - |C|²) - 2(X - C)·S, since every other term of the
// two distance sums is shared. So X replaces C exactly when that is negative, and no
// distance from X to the rest of the window is needed.
void FilterNeighbours(Picture& picture) {
    if (picture.bytes.empty()) return;
    RingBand band(picture);
    const int ringWidth = band.width();
    PairDistances above(ringWidth);
    PairDistances here(ringWidth);
    std::vector<int> columnSums(3 * static_cast<size_t>(ringWidth));
    std::vector<int> nearestKeys(ringWidth);
    band.Load(-1);
    band.Load(0);
    band.Load(1);
    above.Measure(band.Row(-1), band.Row(0), ringWidth);
    for (int y = 0; y < picture.height; ++y) {
        if (y > 0) band.Load(y + 1);
        const uint8_t* rows[3] = {band.Row(y - 1), band.Row(y), band.Row(y + 1)};
        here.Measure(rows[1], rows[2], ringWidth);
        SumColumns(rows[0], rows[1], rows[2], columnSums);
        NearestKeys(above, here, ringWidth, nearestKeys);
        uint8_t* target = picture.row(y);
        for (int x = 1; x < ringWidth - 1; ++x, target += 3) {
            const int smallest = nearestKeys[x];
            const int nearest = smallest % 8;
            const int nearestDistance = smallest / 8;
            const uint8_t* centre = rows[1] + 3 * x;
            // Equal to C: keeping C gives the same bytes.
            if (nearestDistance == 0) {
                std::memcpy(target, centre, 3);
                continue;
            }
            const uint8_t* candidate = rows[RowOf[nearest]] + 3 * (x + ColumnOf[nearest]);
            int change = nearestDistance + 8 * (SquaredLength(candidate) - SquaredLength(centre));
            for (int c = 0; c < 3; ++c) {
                const int neighbourSum = columnSums[3 * (x - 1) + c] + columnSums[3 * x + c] +
                                         columnSums[3 * (x + 1) + c] - centre[c];
                change -= 2 * (candidate[c] - centre[c]) * neighbourSum;
            }
            std::memcpy(target, change < 0 ? candidate : centre, 3);
        }
        std::swap(above, here);
    }
}

}  // namespace torv
