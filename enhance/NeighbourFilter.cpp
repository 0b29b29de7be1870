#include <algorithm>
#include <cstring>

#include "CacheLines.h"
#include "Enhance.h"
#include "EnhanceKernels.h"
#include "FilterBand.h"

namespace torv {
namespace {

// Whole vectors of the widest kernel may read and write this far past a row's end.
constexpr int VectorSlack = 16;

int Channel(Quad quad, int c) { return (quad >> (8 * c)) & 0xFF; }

int SquaredLength(Quad quad) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += Channel(quad, c) * Channel(quad, c);
    return sum;
}

}  // namespace

namespace plain {

int32_t Distance(Quad a, Quad b) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int difference = Channel(a, c) - Channel(b, c);
        sum += difference * difference;
    }
    return sum;
}

// For the nearest neighbour X (the first of equally near ones) of C, with S the sum of
// C's eight neighbours, d the distance of X to C and |P| the length of a pixel as a
// vector: D(X) - D(C) = d + 8(|X|² - |C|²) - 2(X - C)·S, where D(P) is the sum of the
// distances from P to the window with P's own place taken by the other, since every
// other term of the two sums is shared. X replaces C exactly when that is negative.
void FilterPixels(const FilterRowInput& input, int from, int end, uint8_t* target) {
    const DownDistances& above = *input.above;
    const DownDistances& below = *input.below;
    for (int x = from; x < end; ++x) {
        const int c = x + 1;  // ring column
        // Upper left, up, upper right, left, right, lower left, down, lower right.
        const Quad neighbours[8] = {input.up[c - 1],  input.up[c],      input.up[c + 1],
                                    input.row[c - 1], input.row[c + 1], input.down[c - 1],
                                    input.down[c],    input.down[c + 1]};
        const Quad centre = input.row[c];
        below.downLeft[c] = Distance(centre, neighbours[5]);
        below.down[c] = Distance(centre, neighbours[6]);
        below.downRight[c] = Distance(centre, neighbours[7]);
        const int32_t distances[8] = {above.downRight[c - 1],
                                      above.down[c],
                                      above.downLeft[c + 1],
                                      Distance(centre, neighbours[3]),
                                      Distance(centre, neighbours[4]),
                                      below.downLeft[c],
                                      below.down[c],
                                      below.downRight[c]};
        const int nearest =
            static_cast<int>(std::min_element(distances, distances + 8) - distances);
        const Quad candidate = neighbours[nearest];
        int change = distances[nearest] + 8 * (SquaredLength(candidate) - SquaredLength(centre));
        for (int channel = 0; channel < 3; ++channel) {
            int neighbourSum = 0;
            for (Quad neighbour : neighbours) neighbourSum += Channel(neighbour, channel);
            change -= 2 * (Channel(candidate, channel) - Channel(centre, channel)) * neighbourSum;
        }
        FromQuads(change < 0 ? &candidate : &centre, 1, target + 3 * x);
    }
}

void FilterRow(const FilterRowInput& input, uint8_t* target) {
    FilterPixels(input, 0, input.width, target);
}

void ToQuads(const uint8_t* bgr, int count, Quad* quads) {
    for (int x = 0; x < count; ++x, bgr += 3) quads[x] = bgr[0] | bgr[1] << 8 | bgr[2] << 16;
}

}  // namespace plain

void FromQuads(const Quad* quads, int count, uint8_t* bgr) {
    for (int x = 0; x < count; ++x, bgr += 3)
        for (int c = 0; c < 3; ++c) bgr[c] = static_cast<uint8_t>(Channel(quads[x], c));
}

FilterBand::FilterBand(Picture& target, const EnhanceKernels& kernels)
    : target_(target),
      kernels_(kernels),
      ringWidth_(target.width + 2),
      stride_(WholeLines(static_cast<size_t>(ringWidth_) + VectorSlack)),
      rowStorage_(3 * stride_ + LineQuads),
      blueRedStorage_(3 * stride_ + LineQuads),
      greenStorage_(3 * stride_ + LineQuads),
      distanceStorage_(6 * stride_ + LineQuads),
      // The producer stores from ring column 1, the vector kernels split from column 0
      // and store the distances from column 1.
      rows_(LineAligned(rowStorage_, 1)),
      blueRed_(LineAligned(blueRedStorage_, 0)),
      green_(LineAligned(greenStorage_, 0)) {
    int32_t* const distances = LineAligned(distanceStorage_, 1);
    DownDistances* sets[2] = {&above_, &below_};
    for (int set = 0; set < 2; ++set) {
        int32_t* base = distances + 3 * stride_ * set;
        *sets[set] = {base, base + stride_, base + 2 * stride_};
    }
}

void FilterBand::Filter(int y) {
    const int up = std::max(y - 1, 0);
    const int down = std::min(y + 1, target_.height - 1);
    const Quad* row = Row(y);
    const Quad* downRow = Row(down);
    const FilterRowInput input = {Row(up),     row,     downRow, Split(up),    Split(y),
                                  Split(down), &above_, &below_, target_.width};
    // Zeros for one row, overwritten while still in cache.
    const size_t rowEnd = target_.stride() * (y + 1);
    if (target_.bytes.size() < rowEnd) target_.bytes.resize(rowEnd);
    kernels_.filterRow(input, target_.row(y));
    // The ring pixels' distances, which the row below reads too.
    const int last = ringWidth_ - 1;
    below_.downRight[0] = plain::Distance(row[0], downRow[1]);
    below_.downLeft[last] = plain::Distance(row[last], downRow[last - 1]);
    std::swap(above_, below_);
}

void FilterBand::Push() {
    Quad* row = Row(pushed_);
    row[0] = row[1];
    row[ringWidth_ - 1] = row[ringWidth_ - 2];
    const int y = pushed_++;
    // The ring above row 0 repeats it, so its distances to row 0 are those within row 0.
    // The filter splits each row below the one it filters; row 0 is split here.
    if (y == 0) {
        const SplitRow split = Split(0);
        for (int c = 0; c < ringWidth_; ++c) {
            split.blueRed[c] = row[c] & 0x00FF00FF;
            split.green[c] = (row[c] >> 8) & 0xFF;
        }
        for (int c = 0; c < ringWidth_; ++c) {
            above_.down[c] = 0;
            if (c + 1 < ringWidth_) above_.downRight[c] = plain::Distance(row[c], row[c + 1]);
            if (c > 0) above_.downLeft[c] = plain::Distance(row[c], row[c - 1]);
        }
    }
    if (y > 0) Filter(y - 1);
    if (pushed_ == target_.height) Filter(y);
}

void FilterNeighbours(Picture& picture, const EnhanceKernels& kernels) {
    if (picture.bytes.empty()) return;
    FilterBand band(picture, kernels);
    for (int y = 0; y < picture.height; ++y) {
        kernels.toQuads(picture.row(y), picture.width, band.NextRow() + 1);
        band.Push();
    }
}

void FilterNeighbours(Picture& picture) { FilterNeighbours(picture, ActiveEnhanceKernels()); }

}  // namespace torv
