// The neighbour filter's row kernel, written once for any vector width. V is one
// instruction set's operations (x86/VectorOps*.h) with the kernel's own, on a vector of
// V::Lanes quads, with V::Mask what its
// comparisons give and its blends take; each x86 kernel source instantiates it with its
// own, under its own compiler flags, so the instantiations live in an unnamed namespace
// of that source.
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
    return V::And(quads, V::Broadcast32(0x00FF00FF));
}
template <typename V>
[[gnu::always_inline]] inline Vector<V> GreenTop(Vector<V> quads) {
    return BlueRed<V>(V::template ShiftRightLogical32<8>(quads));
}

// A row's pixels split as in SplitRow, for whole vectors from a ring column.
template <typename V>
struct Split {
    Vector<V> blueRed, green;
};

template <typename V>
[[gnu::always_inline]] inline Split<V> LoadSplit(const SplitRow& row, int column) {
    return {V::Load(row.blueRed + column), V::Load(row.green + column)};
}

// The channel differences, squared and added by 16-bit halves.
template <typename V>
[[gnu::always_inline]] inline Vector<V> Distance(const Split<V>& a, const Split<V>& b) {
    const Vector<V> blueRed = V::Subtract16(a.blueRed, b.blueRed);
    const Vector<V> green = V::Subtract16(a.green, b.green);
    return V::MultiplyAddTo16(V::MultiplyAdd16(blueRed, blueRed), green, green);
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
    const auto laterNearer = V::Greater32(earlier.distance, later.distance);
    return {V::Min32(earlier.distance, later.distance),
            V::Choose(laterNearer, later.pixel, earlier.pixel)};
}

// The pixel only, where no further comparison needs the distance.
template <typename V>
[[gnu::always_inline]] inline Vector<V> EarlierPixel(const Nearest<V>& earlier,
                                                     const Nearest<V>& later) {
    return V::Choose(V::Greater32(earlier.distance, later.distance), later.pixel, earlier.pixel);
}

// Per ring column from `first`, twice the sum of the three rows, split, for the `count`
// columns rounded up to whole vectors; and the row below split, for the next row.
template <typename V>
void SumColumns(const FilterRowInput& input, int first, int count, Quad* blueRed, Quad* green) {
    // Local copies, as in VectorFilterRow.
    const SplitRow splitUp = input.splitUp;
    const SplitRow splitRow = input.splitRow;
    const SplitRow splitDown = input.splitDown;
    const Quad* const downRow = input.down;
    for (int i = 0; i < count; i += V::Lanes) {
        const int c = first + i;
        const Split<V> up = LoadSplit<V>(splitUp, c);
        const Split<V> row = LoadSplit<V>(splitRow, c);
        const Vector<V> downQuads = V::Load(downRow + c);
        const Split<V> down = {BlueRed<V>(downQuads), GreenTop<V>(downQuads)};
        V::Store(splitDown.blueRed + c, down.blueRed);
        V::Store(splitDown.green + c, down.green);
        V::Store(blueRed + i, V::template ShiftLeft16<1>(
                                  V::Add16(V::Add16(up.blueRed, row.blueRed), down.blueRed)));
        V::Store(green + i,
                 V::template ShiftLeft16<1>(V::Add16(V::Add16(up.green, row.green), down.green)));
    }
}

// 9(X + C) - 2W for one pair of 16-bit halves of the candidate X and the centre C, with
// 2W the window's doubled sum (three doubled column sums from `sums`).
template <typename V>
[[gnu::always_inline]] inline Vector<V> ChangeWeight(Vector<V> candidate, Vector<V> centre,
                                                     const Quad* sums) {
    const Vector<V> twiceWindow =
        V::Add16(V::Add16(V::Load(sums), V::Load(sums + 1)), V::Load(sums + 2));
    const Vector<V> nineTimes = V::Broadcast32(9 | 9 << 16);
    return V::Subtract16(V::MultiplyLow16(V::Add16(candidate, centre), nineTimes), twiceWindow);
}

// The plain kernel's rule, V::Lanes pixels at a time, over stretches of the row whose
// column sums stay in a small buffer. The nearest neighbour is found by pairs, in a tree.
// With W the sum of the whole 3 x 3 window, C's own value included, the plain kernel's
// change d + 8(|X|² - |C|²) - 2(X - C)·(W - C) is 9(|X|² - |C|²) - 2(X - C)·W, which is
// (X - C)·(9(X + C) - 2W): it needs no distance, and every factor fits 16 bits.
template <typename V>
void VectorFilterRow(const FilterRowInput& input, uint8_t* target) {
    constexpr int Lanes = V::Lanes;
    constexpr int Stretch = 256;
    alignas(64) Quad blueRedSums[Stretch + Lanes];
    alignas(64) Quad greenSums[Stretch + Lanes];
    // Local copies: for all the compiler knows, the byte stores to target could change
    // the input, and it would load its pointers again for every vector.
    const Quad* const up = input.up;
    const Quad* const row = input.row;
    const Quad* const down = input.down;
    const SplitRow splitRow = input.splitRow;
    const SplitRow splitDown = input.splitDown;
    const DownDistances above = *input.above;
    const DownDistances below = *input.below;
    const int vectorWidth = input.width / Lanes * Lanes;
    // The next target row, which a new picture does not yet have in cache: each vector
    // fetches its pixels there, so they are in cache when that row is written. Below the
    // last row the address is past the picture, which a prefetch may take, so it is a
    // number rather than a pointer.
    const uintptr_t nextTargetRow =
        reinterpret_cast<uintptr_t>(target) + 3 * static_cast<uintptr_t>(input.width);
    for (int start = 0; start < vectorWidth; start += Stretch) {
        const int end = std::min(start + Stretch, vectorWidth);
        // Ring columns start to end + 1 hold the windows of pixels start to end - 1.
        SumColumns<V>(input, start, end - start + 2, blueRedSums, greenSums);
        // A pixel's distance to its left neighbour is the one from that neighbour to
        // its right, found by the previous vector but at a stretch's start.
        Vector<V> previousRight = V::Broadcast32(0);
        for (int x = start; x < end; x += Lanes) {
            const int c = x + 1;  // ring column
            const Split<V> centre = LoadSplit<V>(splitRow, c);
            const Vector<V> downLeft = Distance<V>(centre, LoadSplit<V>(splitDown, c - 1));
            const Vector<V> downward = Distance<V>(centre, LoadSplit<V>(splitDown, c));
            const Vector<V> downRight = Distance<V>(centre, LoadSplit<V>(splitDown, c + 1));
            V::Store(below.downLeft + c, downLeft);
            V::Store(below.down + c, downward);
            V::Store(below.downRight + c, downRight);
            const Vector<V> right = Distance<V>(centre, LoadSplit<V>(splitRow, c + 1));
            const Vector<V> left = x == start ? Distance<V>(centre, LoadSplit<V>(splitRow, c - 1))
                                              : V::FollowOn(previousRight, right);
            previousRight = right;
            // Upper left, up, upper right, left, right, lower left, down, lower right.
            const Nearest<V> neighbours[8] = {
                {V::Load(above.downRight + c - 1), V::Load(up + c - 1)},
                {V::Load(above.down + c), V::Load(up + c)},
                {V::Load(above.downLeft + c + 1), V::Load(up + c + 1)},
                {left, V::Load(row + c - 1)},
                {right, V::Load(row + c + 1)},
                {downLeft, V::Load(down + c - 1)},
                {downward, V::Load(down + c)},
                {downRight, V::Load(down + c + 1)}};
            const Vector<V> nearest =
                EarlierPixel<V>(Earlier<V>(Earlier<V>(neighbours[0], neighbours[1]),
                                           Earlier<V>(neighbours[2], neighbours[3])),
                                Earlier<V>(Earlier<V>(neighbours[4], neighbours[5]),
                                           Earlier<V>(neighbours[6], neighbours[7])));
            // (X - C)·(9(X + C) - 2W), by pairs of 16-bit halves.
            const int i = x - start;
            const Vector<V> blueRed = BlueRed<V>(nearest);
            const Vector<V> green = GreenTop<V>(nearest);
            const Vector<V> change = V::MultiplyAddTo16(
                V::MultiplyAdd16(V::Subtract16(blueRed, centre.blueRed),
                                 ChangeWeight<V>(blueRed, centre.blueRed, blueRedSums + i)),
                V::Subtract16(green, centre.green),
                ChangeWeight<V>(green, centre.green, greenSums + i));
            V::StoreQuads(V::Choose(V::Negative(change), nearest, V::Load(row + c)),
                          target + 3 * x);
            __builtin_prefetch(reinterpret_cast<const void*>(nextTargetRow + 3 * x), 1);
        }
    }
    plain::FilterPixels(input, vectorWidth, input.width, target);
}

}  // namespace
}  // namespace torv
