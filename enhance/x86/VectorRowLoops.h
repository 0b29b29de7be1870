// The enlargement's averages, written once for any vector width. V is one instruction
// set's operations (x86/VectorOps*.h), with AddBytePairs of its own; each x86 kernel source
// instantiates them with its own, under its own compiler flags, so the instantiations live in an
// unnamed namespace of that source.
#pragma once

#include "EnhanceKernels.h"
#include "RowLoops.h"

namespace torv {
namespace {

// Byte i of a plus byte i of b, as 16-bit sums: the unpacks and the pack work within
// 128-bit blocks, so the pack puts the means back in their columns' order.
template <typename V>
struct PairSums {
    typename V::Vector low, high;
};

template <typename V>
[[gnu::always_inline]] inline PairSums<V> AddPair(const uint8_t* a, const uint8_t* b, int i) {
    const typename V::Vector x = V::Load(a + i);
    const typename V::Vector y = V::Load(b + i);
    return {V::AddBytePairs(V::InterleaveLow8(x, y)), V::AddBytePairs(V::InterleaveHigh8(x, y))};
}

template <typename V>
[[gnu::always_inline]] inline PairSums<V> Add(const PairSums<V>& a, const PairSums<V>& b) {
    return {V::Add16(a.low, b.low), V::Add16(a.high, b.high)};
}

template <typename V, int Shift>
[[gnu::always_inline]] inline void StoreMean(const PairSums<V>& sums, uint8_t* at) {
    V::Store(at, V::PackUnsignedSaturate16(V::template ShiftRightLogical16<Shift>(sums.low),
                                           V::template ShiftRightLogical16<Shift>(sums.high)));
}

// How a row loop whose output never overlaps its input ends: whole(i) takes the vectors
// of Step elements from 0 on, and the last of them ends at count, writing some outputs
// again, with the same values, at less cost than a loop over the rest. A row shorter than
// one vector goes to shortRow.
template <int Step, typename Whole, typename ShortRow>
[[gnu::always_inline]] inline void VectorsToRowEnd(int count, Whole whole, ShortRow shortRow) {
    if (count < Step) return shortRow();
    for (int i = 0; i + Step < count; i += Step) whole(i);
    whole(count - Step);
}

template <typename V>
void VectorAverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                      int count, uint8_t* out) {
    VectorsToRowEnd<V::Bytes>(
        count,
        [&](int i) { StoreMean<V, 2>(Add<V>(AddPair<V>(a, b, i), AddPair<V>(c, d, i)), out + i); },
        [&] { AverageOf4Loop(a, b, c, d, count, out); });
}

template <typename V>
void VectorAverageOf8(const uint8_t* const* rows, int count, uint8_t* out) {
    const uint8_t *a = rows[0], *b = rows[1], *c = rows[2], *d = rows[3];
    const uint8_t *e = rows[4], *f = rows[5], *g = rows[6], *h = rows[7];
    const auto mean = [&](int i) {
        StoreMean<V, 3>(Add<V>(Add<V>(AddPair<V>(a, b, i), AddPair<V>(c, d, i)),
                               Add<V>(AddPair<V>(e, f, i), AddPair<V>(g, h, i))),
                        out + i);
    };
    VectorsToRowEnd<V::Bytes>(count, mean, [&] { AverageOf8Loop(rows, count, out); });
}

}  // namespace
}  // namespace torv
