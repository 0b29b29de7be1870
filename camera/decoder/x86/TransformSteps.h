// The inverse transform on vector registers: Ops is one instruction set's operations
// (x86/VectorOps*.h) with the kernel's own ColumnBiases and JoinHalves. A register holds the
// eight columns of one block's row (SSE2), or of the same row of two blocks (AVX2, one
// per 128-bit half); every step is lane by lane, or interleaves within 128-bit halves,
// so both compute exactly what the plain code does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "TransformConstants.h"

namespace vindel::transform {

template <typename Ops>
struct Steps {
    using Row = typename Ops::Vector;

    struct Halves {
        Row e[4];
        Row o[4];
    };

    // The plain code's names for the 16-bit operations, so that the formulas read alike.
    static Row Add(Row a, Row b) { return Ops::AddSaturate16(a, b); }
    static Row Sub(Row a, Row b) { return Ops::SubtractSaturate16(a, b); }
    static Row Hi(Row a, int16_t k) { return Ops::MultiplyHigh16(a, Ops::Broadcast16(k)); }
    template <int N>
    static Row Shl(Row a) {
        return Ops::template ShiftLeft16<N>(a);
    }
    template <int N>
    static Row Shr(Row a) {
        return Ops::template ShiftRightArithmetic16<N>(a);
    }

    static void Combine(const Halves& h, Row out[8]) {
        out[0] = Add(h.e[0], h.o[0]);
        out[1] = Add(h.e[1], h.o[1]);
        out[2] = Add(h.e[2], h.o[2]);
        out[3] = Sub(h.e[3], h.o[3]);
        out[4] = Add(h.e[3], h.o[3]);
        out[5] = Sub(h.e[2], h.o[2]);
        out[6] = Sub(h.e[1], h.o[1]);
        out[7] = Sub(h.e[0], h.o[0]);
    }

    // The first pass by the formula for columns 0-3, on every lane.
    static Halves FirstPassLeft(const Row p[8]) {
        Halves h;
        const Row a = Shr<1>(p[6]);
        const Row s26 = Sub(p[2], a);
        const Row t26 = Add(p[2], a);
        const Row f = Sub(Hi(s26, C4), Shr<2>(t26));
        const Row h0 = Shr<1>(Add(p[0], p[4]));
        const Row h1 = Shr<2>(Sub(p[0], p[4]));
        h.e[0] = Add(h0, Shr<1>(t26));
        h.e[3] = Sub(h0, Shr<1>(t26));
        h.e[1] = Shl<1>(Add(f, h1));
        h.e[2] = Shl<1>(Sub(h1, f));

        const Row d53 = Sub(p[5], p[3]);
        const Row a53 = Shr<1>(Add(p[5], p[3]));
        const Row q = Shr<2>(p[7]);
        const Row s17 = Add(p[1], q);
        const Row d17 = Sub(p[1], q);
        const Row a17 = Shr<1>(s17);
        const Row m = Hi(Sub(Shr<1>(d53), Shr<1>(d17)), K3);
        h.o[0] = Add(a17, a53);
        h.o[1] = Sub(Shl<1>(Sub(Hi(d17, K2), m)), h.o[0]);
        h.o[2] = Sub(Shl<2>(Hi(Sub(a17, a53), C4)), h.o[1]);
        h.o[3] = Add(Shl<1>(Sub(m, Shl<1>(Hi(d53, K1)))), h.o[2]);
        return h;
    }

    // The same by the formula for columns 4-7, with their row-7 biases: Ops::ColumnBiases
    // holds them in every group of four lanes.
    static Halves FirstPassRight(const Row p[8]) {
        Halves h;
        const Row b = Shl<1>(p[2]);
        const Row s26 = Sub(b, p[6]);
        const Row t26 = Add(b, p[6]);
        const Row f = Sub(Hi(s26, C4), Shr<2>(t26));
        const Row s04 = Add(p[0], p[4]);
        const Row h1 = Shr<1>(Sub(p[0], p[4]));
        h.e[0] = Shr<1>(Add(s04, Shr<1>(t26)));
        h.e[3] = Shr<1>(Sub(s04, Shr<1>(t26)));
        h.e[1] = Add(h1, f);
        h.e[2] = Sub(h1, f);

        const Row b3 = Shl<1>(p[3]);
        const Row d53 = Sub(p[5], b3);
        const Row a53 = Shr<1>(Add(p[5], b3));
        const Row q = Shr<2>(Ops::Add16(p[7], Ops::ColumnBiases()));
        const Row s17 = Add(p[1], q);
        const Row d17 = Sub(p[1], q);
        const Row m = Hi(Sub(Shr<1>(d53), d17), K3);
        h.o[0] = Shr<1>(Add(s17, a53));
        h.o[1] = Sub(Sub(Hi(Shl<1>(d17), K2), m), h.o[0]);
        h.o[2] = Sub(Shl<1>(Hi(Sub(s17, a53), C4)), h.o[1]);
        h.o[3] = Add(Sub(m, Shl<1>(Hi(d53, K1))), h.o[2]);
        return h;
    }

    static Halves SecondPass(const Row z[8]) {
        Halves h;
        const Row s26 = Add(z[2], z[6]);
        const Row f = Sub(Shl<2>(Hi(Sub(z[2], z[6]), C4)), s26);
        const Row s04 = Add(z[0], z[4]);
        const Row d04 = Sub(z[0], z[4]);
        h.e[0] = Add(s04, s26);
        h.e[3] = Sub(s04, s26);
        h.e[1] = Add(d04, f);
        h.e[2] = Sub(d04, f);

        const Row d53 = Sub(z[5], z[3]);
        const Row s53 = Add(z[5], z[3]);
        const Row s17 = Add(z[1], z[7]);
        const Row d17 = Sub(z[1], z[7]);
        const Row m = Hi(Sub(d53, d17), K3);
        h.o[0] = Add(s17, s53);
        h.o[1] = Sub(Shl<1>(Sub(Shl<1>(Hi(d17, K2)), m)), h.o[0]);
        h.o[2] = Sub(Shl<2>(Hi(Sub(s17, s53), C4)), h.o[1]);
        h.o[3] = Add(Shl<1>(Sub(m, Shl<2>(Hi(d53, K1)))), h.o[2]);
        return h;
    }

    template <int Bits>
    static Row Low(Row a, Row b) {
        if constexpr (Bits == 16)
            return Ops::InterleaveLow16(a, b);
        else if constexpr (Bits == 32)
            return Ops::InterleaveLow32(a, b);
        else
            return Ops::InterleaveLow64(a, b);
    }
    template <int Bits>
    static Row High(Row a, Row b) {
        if constexpr (Bits == 16)
            return Ops::InterleaveHigh16(a, b);
        else if constexpr (Bits == 32)
            return Ops::InterleaveHigh32(a, b);
        else
            return Ops::InterleaveHigh64(a, b);
    }

    // The transpose after its first step: a[2i] and a[2i + 1] interleave the 16-bit lanes
    // of columns 0-3 and of columns 4-7 of rows 2i and 2i + 1.
    static void FinishTranspose(const Row a[8], Row r[8]) {
        const Row b0 = Low<32>(a[0], a[2]), b1 = High<32>(a[0], a[2]);
        const Row b2 = Low<32>(a[1], a[3]), b3 = High<32>(a[1], a[3]);
        const Row b4 = Low<32>(a[4], a[6]), b5 = High<32>(a[4], a[6]);
        const Row b6 = Low<32>(a[5], a[7]), b7 = High<32>(a[5], a[7]);
        r[0] = Low<64>(b0, b4), r[1] = High<64>(b0, b4);
        r[2] = Low<64>(b1, b5), r[3] = High<64>(b1, b5);
        r[4] = Low<64>(b2, b6), r[5] = High<64>(b2, b6);
        r[6] = Low<64>(b3, b7), r[7] = High<64>(b3, b7);
    }

    // The row of first-pass results that the transpose takes as its row n. Mirrored, it
    // takes them in reverse order, which reverses the lanes of each row it gives, as
    // samples are stored (the first result of a row is its rightmost sample), at no cost.
    template <bool Mirrored>
    static int TransposedRow(int n) {
        return Mirrored ? 7 - n : n;
    }

    static void SecondPassShifted(Row rows[8]) {
        Row results[8];
        Combine(SecondPass(rows), results);
        for (int j = 0; j < 8; ++j) rows[j] = Shr<4>(results[j]);
    }

    // rows: the prescaled rows of the block in, its rows of results out, each row's lanes
    // reversed if Mirrored. Both first-pass formulas run on all eight columns and each
    // keeps its own half.
    template <bool Mirrored = false>
    static void Transform(Row rows[8]) {
        const Halves left = FirstPassLeft(rows);
        const Halves right = FirstPassRight(rows);
        Halves joined;
        for (int i = 0; i < 4; ++i) {
            joined.e[i] = Ops::JoinHalves(left.e[i], right.e[i]);
            joined.o[i] = Ops::JoinHalves(left.o[i], right.o[i]);
        }
        Row results[8];  // results[k], lane c
        Combine(joined, results);
        Row a[8];
        for (int n = 0; n < 8; n += 2) {
            const Row upper = results[TransposedRow<Mirrored>(n)];
            const Row lower = results[TransposedRow<Mirrored>(n + 1)];
            a[n] = Low<16>(upper, lower);
            a[n + 1] = High<16>(upper, lower);
        }
        FinishTranspose(a, rows);  // rows[c], lane k (or 7 - k)
        SecondPassShifted(rows);
    }

    // The same for the blocks of two register sets at once, with no lane computed in
    // vain: the first pass works on columns 0-3 of both sets gathered in one set of
    // registers and on columns 4-7 gathered in another, and the first step of the
    // transpose takes each set's rows back out of them.
    template <bool Mirrored = false>
    static void TransformPair(Row first[8], Row second[8]) {
        Row left[8], right[8];
        for (int r = 0; r < 8; ++r) {
            left[r] = Low<64>(first[r], second[r]);
            right[r] = High<64>(first[r], second[r]);
        }
        Row leftResults[8], rightResults[8];
        Combine(FirstPassLeft(left), leftResults);
        Combine(FirstPassRight(right), rightResults);
        Row a[8], b[8];
        for (int n = 0; n < 8; n += 2) {
            const int upper = TransposedRow<Mirrored>(n), lower = TransposedRow<Mirrored>(n + 1);
            a[n] = Low<16>(leftResults[upper], leftResults[lower]);
            a[n + 1] = Low<16>(rightResults[upper], rightResults[lower]);
            b[n] = High<16>(leftResults[upper], leftResults[lower]);
            b[n + 1] = High<16>(rightResults[upper], rightResults[lower]);
        }
        FinishTranspose(a, first);
        FinishTranspose(b, second);
        SecondPassShifted(first);
        SecondPassShifted(second);
    }
};

// The reconstruction loop of the vector sets, where Blocks blocks fill one set of eight
// registers: prescaledRows(blocks, rows) loads their rows dequantised and prescaled and
// clears their coefficients, storeRows(blocks, rows) stores their samples. Two sets at a
// time go through TransformPair, then one through Transform, each row's lanes in sample
// order. Returns how many blocks it reconstructed: all but fewer than Blocks.
template <typename Ops, size_t Blocks, typename PrescaledRows, typename StoreRows>
[[gnu::always_inline]] inline size_t ReconstructInPairs(std::span<PendingBlock> blocks,
                                                        PrescaledRows prescaledRows,
                                                        StoreRows storeRows) {
    using Row = typename Ops::Vector;
    size_t i = 0;
    for (; i + 2 * Blocks <= blocks.size(); i += 2 * Blocks) {
        Row first[8], second[8];
        prescaledRows(&blocks[i], first);
        prescaledRows(&blocks[i + Blocks], second);
        Steps<Ops>::template TransformPair<true>(first, second);
        storeRows(&blocks[i], first);
        storeRows(&blocks[i + Blocks], second);
    }
    if (i + Blocks <= blocks.size()) {
        Row rows[8];
        prescaledRows(&blocks[i], rows);
        Steps<Ops>::template Transform<true>(rows);
        storeRows(&blocks[i], rows);
        i += Blocks;
    }
    return i;
}

}  // namespace vindel::transform
