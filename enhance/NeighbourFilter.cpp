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

// The picture inside a one-pixel ring that repeats the nearest edge pixel.
Picture WithRing(const Picture& e) {
    Picture q(e.width + 2, e.height + 2);
    for (int y = 0; y < q.height; ++y) {
        const uint8_t* source = e.row(y == 0 ? 0 : y > e.height ? e.height - 1 : y - 1);
        uint8_t* target = q.row(y);
        std::memcpy(target, source, 3);
        std::memcpy(target + 3, source, e.stride());
        std::memcpy(target + 3 + e.stride(), source + e.stride() - 3, 3);
    }
    return q;
}

// The distance from each pixel of one ring row to four of its neighbours, indexed by
// column; every pair of adjacent pixels is measured once, from its upper or left end.
struct PairDistances {
    std::vector<int> right, down, downRight, downLeft;

    explicit PairDistances(int width) : right(width), down(width), downRight(width), downLeft(width) {}

    void Measure(const Picture& q, int y) {
        const uint8_t* row = q.row(y);
        const uint8_t* below = q.row(y + 1);
        const int width = q.width;  // the stores below could otherwise alias q.width
        for (int x = 0; x + 1 < width; ++x) {
            right[x] = Distance(row + 3 * x, row + 3 * (x + 1));
            downRight[x] = Distance(row + 3 * x, below + 3 * (x + 1));
            downLeft[x + 1] = Distance(row + 3 * (x + 1), below + 3 * x);
        }
        for (int x = 0; x < width; ++x) down[x] = Distance(row + 3 * x, below + 3 * x);
    }
};

// Per column, the sum of the three ring rows around the current one, per channel.
void SumColumns(const Picture& q, int y, std::vector<int>& sums) {
    const uint8_t* up = q.row(y - 1);
    const uint8_t* middle = q.row(y);
    const uint8_t* down = q.row(y + 1);
    const size_t stride = q.stride();
    for (size_t i = 0; i < stride; ++i) sums[i] = up[i] + middle[i] + down[i];
}

}  // namespace

// For the nearest neighbour X (the first of equally near ones) of C, with S the sum of
// C's eight neighbours, d the distance of X to C and |P| the length of a pixel as a
// vector: D(X) - D(C) = d + 8(|X|² - |C|²) - 2(X - C)·S, since every other term of the
// two distance sums is shared. So X replaces C exactly when that is negative, and no
// distance from X to the rest of the window is needed.
void FilterNeighbours(Picture& picture) {
    if (picture.bytes.empty()) return;
    const Picture q = WithRing(picture);
    PairDistances above(q.width);
    PairDistances here(q.width);
    std::vector<int> columnSums(q.stride());
    above.Measure(q, 0);
    for (int y = 1; y <= picture.height; ++y) {
        here.Measure(q, y);
        SumColumns(q, y, columnSums);
        const uint8_t* rows[3] = {q.row(y - 1), q.row(y), q.row(y + 1)};
        uint8_t* target = picture.row(y - 1);
        const int width = picture.width;
        for (int x = 1; x <= width; ++x, target += 3) {
            // Upper left, up, upper right, left, right, lower left, down, lower right.
            // Distance and place in one key, so that the smallest key is the nearest
            // neighbour and, among equally near ones, the first.
            const int keys[8] = {above.downRight[x - 1] * 8, above.down[x] * 8 + 1,
                                 above.downLeft[x + 1] * 8 + 2, here.right[x - 1] * 8 + 3,
                                 here.right[x] * 8 + 4, here.downLeft[x] * 8 + 5,
                                 here.down[x] * 8 + 6, here.downRight[x] * 8 + 7};
            int smallest = keys[0];
            for (int k = 1; k < 8; ++k) smallest = std::min(smallest, keys[k]);
            const int nearest = smallest % 8;
            const int nearestDistance = smallest / 8;
            const uint8_t* centre = rows[1] + 3 * x;
            // Equal to C: keeping C gives the same bytes.
            if (nearestDistance == 0) {
                std::memcpy(target, centre, 3);
                continue;
            }
            const int position = nearest < 4 ? nearest : nearest + 1;  // skips the centre
            const uint8_t* candidate = rows[position / 3] + 3 * (x - 1 + position % 3);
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
