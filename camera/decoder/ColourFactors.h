// The factors of the colour conversion: each output byte is a sum of terms
// K x (sample - offset) / 256, each truncated towards zero on its own.
#pragma once

namespace vindel {

constexpr int LumaOffset = 16;
constexpr int ChromaOffset = 128;

constexpr int LumaBlueFactor = 297;
constexpr int LumaGreenFactor = 300;
constexpr int LumaRedFactor = 299;
constexpr int BlueDifferenceBlueFactor = 519;
constexpr int BlueDifferenceGreenFactor = -100;
constexpr int RedDifferenceGreenFactor = -207;
constexpr int RedDifferenceRedFactor = 411;

}  // namespace vindel
