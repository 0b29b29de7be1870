// The inverse transform on vector registers: Ops says how one register type adds,
// subtracts, multiplies and shifts its 16-bit lanes. A register holds the eight columns
// of one block's row (SSE2), or of the same row of two blocks (AVX2, one per 128-bit
// half); every step is lane by lane, so both compute exactly what the plain code does.
#pragma once

#include <cstdint>

#include "TransformConstants.h"

namespace vindel::transform {

template <typename Ops>
struct Steps {
    using Row = typename Ops::Row;

    struct Halves {
        Row e[4];
        Row o[4];
    };

    static Row Add(Row a, Row b) { return Ops::Add(a, b); }
    static Row Sub(Row a, Row b) { return Ops::Sub(a, b); }
    static Row Hi(Row a, int16_t k) { return Ops::Hi(a, k); }
    template <int N>
    static Row Shl(Row a) {
        return Ops::template Shl<N>(a);
    }
    template <int N>
    static Row Shr(Row a) {
        return Ops::template Shr<N>(a);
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

    // The first pass over all eight columns by the formula for columns 0-3; the lanes of
    // columns 4-7 are computed too and then dropped.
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

    // The same by the formula for columns 4-7, with their row-7 biases.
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
        const Row q = Shr<2>(Ops::AddWrapping(p[7], Ops::ColumnBiases()));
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

    // rows: the prescaled rows of the block in, its rows of results out. Mirrored gives
    // each row's lanes in reverse order, as samples are stored (the first result of a
    // row is its rightmost sample), at no cost: the transpose takes the rows reversed.
    template <bool Mirrored = false>
    static void Transform(Row rows[8]) {
        const Halves left = FirstPassLeft(rows);
        const Halves right = FirstPassRight(rows);
        Halves joined;
        for (int i = 0; i < 4; ++i) {
            joined.e[i] = Ops::JoinHalves(left.e[i], right.e[i]);
            joined.o[i] = Ops::JoinHalves(left.o[i], right.o[i]);
        }
        Combine(joined, rows);  // rows[k], lane c
        if constexpr (Mirrored) {
            for (int k = 0; k < 4; ++k) {
                const Row row = rows[k];
                rows[k] = rows[7 - k];
                rows[7 - k] = row;
            }
        }
        Ops::Transpose(rows);  // rows[c], lane k (or 7 - k)
        Row results[8];
        Combine(SecondPass(rows), results);
        for (int j = 0; j < 8; ++j) rows[j] = Shr<4>(results[j]);
    }
};

}  // namespace vindel::transform
