// The constants of the inverse transform, shared by the plain and the vector kernels.
#pragma once

#include "DecoderContext.h"

namespace vindel {

// Entry 8r + c: the factors of both passes folded into one multiplication per
// coefficient. Rows 5 to 7 carry extra factors that the first pass takes back.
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

constexpr int16_t C4 = 23170;
constexpr int16_t K1 = 21407;
constexpr int16_t K2 = 17734;
constexpr int16_t K3 = 25080;
// Rounding biases of row 7 for columns 4 to 7.
constexpr int16_t ColumnBias[4] = {1, 1, 2, 5};

}  // namespace vindel
