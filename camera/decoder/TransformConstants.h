// The constants of the inverse transform, shared by the plain and the vector kernels.
// With s(0) = 1 and s(k) = √2 cos(kπ/16), the scale factors of the Arai-Agui-Nakajima
// transform (1.3870, 1.3066, 1.1759, 1, 0.7857, 0.5412, 0.2759 for k = 1 to 7), each
// number below can be checked with a calculator.
#pragma once

#include "DecoderContext.h"

namespace vindel {

// Entry 8r + c: round(2^14 g s(r) s(c)), the factors of both passes folded into one
// multiplication per coefficient, whose high half keeps (coefficient x entry) / 2^16.
// The four entries of rows 6 and 7, columns 6 and 7 are one below that (fractions of .5
// to .6); the table as it stands is what the output matches. The gain g buys back bits
// that the small s(r) of rows 5 to 7 would lose: it is 1 in rows 0 to 4 (so rows 0 and 4
// are alike), 2 in row 6, 4 in row 7, and in row 5 1 for columns 0 to 3 and 2 for
// columns 4 to 7. The first pass takes it back: columns 0 to 3 by p[6] >> 1 and
// p[7] >> 2; columns 4 to 7, which work at twice the scale in rows 2, 3, 5 and 6, by
// p[2] << 1, p[3] << 1 and (p[7] + bias) >> 2. Row 7, column 1, for example:
// 2^14 x 4 x 0.275899 x 1.387040 = 25079.5, entry 25080.
constexpr CoefficientBlock PrescaleTable = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  //
    22725, 31521, 29692, 26722, 22725, 17855, 12299, 6270,  //
    21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  //
    19266, 26722, 25172, 22654, 19266, 15137, 10426, 5315,  //
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  //
    12873, 17855, 16819, 15137, 25746, 20228, 13933, 7103,  //
    17734, 24598, 23170, 20853, 17734, 13933, 9597,  4892,  //
    18081, 25080, 23624, 21261, 18081, 14206, 9785,  4988,
};

// The rotations of the passes, as multipliers of a high half, hi(a, K) = a K / 2^16; the
// passes' shifts make up the powers of two.
// C4 = round(2^15 cos(π/4)) = round(23170.5), so hi(a, C4) = a / (2√2).
constexpr int16_t C4 = 23170;
// K1 = round(2^14 √2 cos(π/8)) = round(2^14 x 1.306563) = round(21406.5) = 21407.
constexpr int16_t K1 = 21407;
// K2 = round(2^15 √2 cos(3π/8)) = round(2^15 x 0.541196) = round(17734.0).
constexpr int16_t K2 = 17734;
// K3 = round(2^16 cos(3π/8)) = round(2^16 x 0.382683) = round(25079.5) = 25080, for the
// rotation term m that the odd part's outputs share.
constexpr int16_t K3 = 25080;
// Added to row 7 of columns 4 to 7, held at 4 times its scale, before the first pass
// quarters it: they shift that term by 1/4, 1/4, 1/2 and 5/4 before its fraction is
// dropped. They come with the camera's format, as the output it must match bit for bit;
// no formula of the transform gives them, and only the tests' known blocks check them.
constexpr int16_t ColumnBias[4] = {1, 1, 2, 5};

}  // namespace vindel
