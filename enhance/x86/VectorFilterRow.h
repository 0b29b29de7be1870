// The neighbour filter's row kernel, written once for any vector width. V is one
// instruction set's operations on a vector of V::Lanes quads; each x86 kernel source
// instantiates it with its own, under its own compiler flags, so the instantiations live
// in an unnamed namespace of that source.
#pragma once

#include <algorithm>

#include "EnhanceKernels.h"

namespace torv {
namespace {

template <typename V>
using Vector = typename V::Vector;

// Blue and red, and green and the zero top byte, of each quad as two 16-bit halves.
template <typename V>
[[gnu::always_inline]] inline Vector<V> BlueRed(Vector<V> quads) {
    return V::And(quads, V::Splat(0x00FF00FF));
}
template <typename V>
[[gnu::always_inline]] inline Vector<V> GreenTop(Vector<V> quads) {
    return BlueRed<V>(V::template ShiftRight32<8>(quads));
}

// The byte-wise differences, squared and added by 16-bit halves.
template <typename V>
[[gnu::always_inline]] inline Vector<V> Distance(Vector<V> a, Vector<V> b) {
    const Vector<V> difference = V::Or(V::SaturatingSubtract8(a, b), V::SaturatingSubtract8(b, a));
    const Vector<V> blueRed = BlueRed<V>(difference);
    const Vector<V> greenTop = V::template ShiftRight16<8>(difference);
    return V::Add32(V::MultiplyAdd16(blueRed, blueRed), V::MultiplyAdd16(greenTop, greenTop));
}

// The nearer of two neighbours in each lane, the earlier one on equal distances.
template <typename V>
struct Nearest {
    Vector<V> distance;
    Vector<V> pixel;
};

template <typename V>
[[gnu::always_inline]] inline Nearest<V> Earlier(const Nearest<V>& earlier,
                                                 const Nearest<V>& later) {
    const Vector<V> laterNearer = V::Greater32(earlier.distance, later.distance);
    return {V::Min32(earlier.distance, later.distance),
            V::Choose(laterNearer, later.pixel, earlier.pixel)};
}

// Per ring column from `first`, the blue and red, and the green, sums of the three rows,
// for the `count` columns rounded up to whole vectors.
template <typename V>
void SumColumns(const FilterRowInput& input, int first, int count, Quad* blueRed, Quad* greenTop) {
    for (int i = 0; i < count; i += V::Lanes) {
        const Vector<V> up = V::Load(input.up + first + i);
        const Vector<V> row = V::Load(input.row + first + i);
        const Vector<V> down = V::Load(input.down + first + i);
        V::Store(blueRed + i,
                 V::Add16(V::Add16(BlueRed<V>(up), BlueRed<V>(row)), BlueRed<V>(down)));
        V::Store(greenTop + i,
                 V::Add16(V::Add16(GreenTop<V>(up), GreenTop<V>(row)), GreenTop<V>(down)));
    }
}

// d + (X - C)·(8(X + C) - 2S) for one pair of 16-bit halves of the candidate X and the
// centre C, with S the window's sum (three column sums from `sums`) less C.
template <typename V>
[[gnu::always_inline]] inline Vector<V> ChangeTerm(Vector<V> candidate, Vector<V> centre,
                                                   const Quad* sums) {
    const Vector<V> window =
        V::Add16(V::Add16(V::Load(sums), V::Load(sums + 1)), V::Load(sums + 2));
    const Vector<V> twiceNeighbours = V::template ShiftLeft16<1>(V::Subtract16(window, centre));
    const Vector<V> weight =
        V::Subtract16(V::template ShiftLeft16<3>(V::Add16(candidate, centre)), twiceNeighbours);
    return V::MultiplyAdd16(V::Subtract16(candidate, centre), weight);
}

// The plain kernel's rule, V::Lanes pixels at a time, over stretches of the row whose
// column sums stay in a small buffer. The nearest neighbour is found by pairs, in a tree.
template <typename V>
void VectorFilterRow(const FilterRowInput& input, uint8_t* target) {
    constexpr int Lanes = V::Lanes;
    constexpr int Stretch = 256;
    alignas(32) Quad blueRedSums[Stretch + Lanes];
    alignas(32) Quad greenTopSums[Stretch + Lanes];
    const DownDistances& above = *input.above;
    const DownDistances& below = *input.below;
    const int vectorWidth = input.width / Lanes * Lanes;
    for (int start = 0; start < vectorWidth; start += Stretch) {
        const int end = std::min(start + Stretch, vectorWidth);
        // Ring columns start to end + 1 hold the windows of pixels start to end - 1.
        SumColumns<V>(input, start, end - start + 2, blueRedSums, greenTopSums);
        // A pixel's distance to its left neighbour is the one from that neighbour to
        // its right, found by the previous vector but at a stretch's start.
        Vector<V> previousRight = V::Splat(0);
        for (int x = start; x < end; x += Lanes) {
            const int c = x + 1;  // ring column
            const Vector<V> neighbours[8] = {
                V::Load(input.up + c - 1),  V::Load(input.up + c),      V::Load(input.up + c + 1),
                V::Load(input.row + c - 1), V::Load(input.row + c + 1), V::Load(input.down + c - 1),
                V::Load(input.down + c),    V::Load(input.down + c + 1)};
            const Vector<V> centre = V::Load(input.row + c);
            const Vector<V> downLeft = Distance<V>(centre, neighbours[5]);
            const Vector<V> down = Distance<V>(centre, neighbours[6]);
            const Vector<V> downRight = Distance<V>(centre, neighbours[7]);
            V::Store(below.downLeft + c, downLeft);
            V::Store(below.down + c, down);
            V::Store(below.downRight + c, downRight);
            const Vector<V> right = Distance<V>(centre, neighbours[4]);
            const Vector<V> left =
                x == start ? Distance<V>(centre, neighbours[3]) : V::FollowOn(previousRight, right);
            previousRight = right;
            const Vector<V> distances[8] = {V::Load(above.downRight + c - 1),
                                            V::Load(above.down + c),
                                            V::Load(above.downLeft + c + 1),
                                            left,
                                            right,
                                            downLeft,
                                            down,
                                            downRight};
            const auto at = [&](int k) { return Nearest<V>{distances[k], neighbours[k]}; };
            const Nearest<V> nearest =
                Earlier<V>(Earlier<V>(Earlier<V>(at(0), at(1)), Earlier<V>(at(2), at(3))),
                           Earlier<V>(Earlier<V>(at(4), at(5)), Earlier<V>(at(6), at(7))));
            const int i = x - start;
            const Vector<V> change = V::Add32(
                nearest.distance, V::Add32(ChangeTerm<V>(BlueRed<V>(nearest.pixel),
                                                         BlueRed<V>(centre), blueRedSums + i),
                                           ChangeTerm<V>(GreenTop<V>(nearest.pixel),
                                                         GreenTop<V>(centre), greenTopSums + i)));
            const Vector<V> better = V::Greater32(V::Splat(0), change);
            V::StoreQuads(V::Choose(better, nearest.pixel, centre), target + 3 * x);
        }
    }
    plain::FilterPixels(input, vectorWidth, input.width, target);
}

}  // namespace
}  // namespace torv
