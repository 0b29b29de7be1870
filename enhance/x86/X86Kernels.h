// The x86 vector kernels of the enhancement table; each has the contract of its entry in
// EnhanceKernels and gives the same bytes as the plain kernel.
#pragma once

#include "EnhanceKernels.h"

namespace torv {

namespace sse2 {
void MeasurePairs(const Quad* row, const Quad* below, int ringWidth, const PairDistances& pairs);
}  // namespace sse2

namespace avx2 {
void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels);
void MeasurePairs(const Quad* row, const Quad* below, int ringWidth, const PairDistances& pairs);
void FilterRow(const FilterRowInput& input, uint8_t* target);
}  // namespace avx2

}  // namespace torv
