// The enhancements' hot loops, one table of them per vector instruction set. The plain
// kernels are the definition; every vector kernel must give the same bytes, which the
// parity tests check for each set the processor runs. Callers use the active table and
// never see which set filled it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Enhance.h"
#include "SimdSet.h"

namespace torv {

// A pixel in one word: blue | green << 8 | red << 16, top byte zero. Byte-wise sums and
// distances then need no shuffling, and choosing a pixel is choosing a word.
using Quad = uint32_t;

// Squared distances from each pixel of a ring row to the three pixels below it, indexed by
// the ring column of the upper pixel.
struct DownDistances {
    int32_t* downLeft;
    int32_t* down;
    int32_t* downRight;
};

// A ring row's pixels split for 16-bit arithmetic: blue | red << 16, and green alone.
struct SplitRow {
    Quad* blueRed;
    Quad* green;
};

// One picture row for the neighbour filter: its ring row (index 0 is the left ring pixel)
// with the ring rows above and below it. Besides the filtered pixels a kernel leaves the
// next row what it would otherwise work out again, which FilterBand hands over by
// rotating its rows:
// - below: the distances from this row to the row below, for ring columns 1 to width
//   (FilterBand adds the ring columns); the next row reads them as above.
// - splitDown, vector kernels only: the row below split, from ring column 0 as far as
//   their vectors read; the next row reads it as splitRow, the one after as splitUp.
//   FilterBand splits row 0 itself, and the plain kernel reads no split row.
struct FilterRowInput {
    const Quad* up;
    const Quad* row;
    const Quad* down;
    SplitRow splitUp, splitRow, splitDown;
    const DownDistances* above;
    const DownDistances* below;  // filled by the filter for ring columns 1 to width
    int width;                   // picture pixels; the ring rows hold width + 2
};

struct EnhanceKernels {
    // The brightness level (blue + green + red) / 3 of `pixels` blue-green-red pixels.
    void (*toneLevels)(const uint8_t* bgr, size_t pixels, uint8_t* levels);
    // Replaces each of count bytes b by map[b].
    void (*mapBytes)(uint8_t* bytes, size_t count, const uint8_t* map);
    // Boosts the saturation of `pixels` blue-green-red pixels; destination may be source.
    void (*boostSaturation)(const uint8_t* source, uint8_t* destination, size_t pixels);
    // Writes the filtered row as width blue-green-red pixels, and the distances from it to
    // the row below for the next row.
    void (*filterRow)(const FilterRowInput& input, uint8_t* target);
    // count blue-green-red pixels as quads. Here and in the three entries below the
    // output never overlaps the input.
    void (*toQuads)(const uint8_t* bgr, int count, Quad* quads);
    // Byte i of out is the truncated mean of byte i of the four or eight rows.
    void (*averageOf4)(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                       int count, uint8_t* out);
    void (*averageOf8)(const uint8_t* const* rows, int count, uint8_t* out);
    // target = even[0], odd[0], even[1], odd[1], ... for count pairs.
    void (*interleave)(const Quad* even, const Quad* odd, int count, Quad* target);
};

// The table of one set, where a set this build or processor lacks gives the best it has
// (TableOfSet, as for the decoder), and the table of ActiveSimdSet(), decided on first use.
const EnhanceKernels& EnhanceKernelsFor(SimdSet set);
const EnhanceKernels& ActiveEnhanceKernels();

// The enhancements with a given table, for the parity tests; Enhance.h's functions use
// the active one.
ToneCurve ComputeToneCurve(const Picture& picture, const EnhanceKernels& kernels);
void CorrectTone(Picture& picture, const EnhanceKernels& kernels);
void BoostSaturation(Picture& destination, const Picture& source, const EnhanceKernels& kernels);
void FilterNeighbours(Picture& picture, const EnhanceKernels& kernels);
void EnlargePseudoSxga(Picture& picture, const EnhanceKernels& kernels);

// The plain kernels: the definition, and where vector kernels hand the pixels short of a
// whole vector.
namespace plain {
void ToneLevels(const uint8_t* bgr, size_t pixels, uint8_t* levels);
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map);
void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels);
int32_t Distance(Quad a, Quad b);
void ToQuads(const uint8_t* bgr, int count, Quad* quads);
void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out);
void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out);
void Interleave(const Quad* even, const Quad* odd, int count, Quad* target);
// Filters pixels from to end of the row (picture columns).
void FilterPixels(const FilterRowInput& input, int from, int end, uint8_t* target);
void FilterRow(const FilterRowInput& input, uint8_t* target);
}  // namespace plain

}  // namespace torv
