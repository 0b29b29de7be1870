// The x86 vector kernels of the enhancement table; each has the contract of its entry in
// EnhanceKernels and gives the same bytes as the plain kernel.
#pragma once

#include "EnhanceKernels.h"

namespace torv {

namespace sse2 {
void FilterRow(const FilterRowInput& input, uint8_t* target);
}  // namespace sse2

namespace avx2 {
void ToneLevels(const uint8_t* bgr, size_t pixels, uint8_t* levels);
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map);
void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels);
void FilterRow(const FilterRowInput& input, uint8_t* target);
void ToQuads(const uint8_t* bgr, int count, Quad* quads);
void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out);
void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out);
void Interleave(const Quad* even, const Quad* odd, int count, Quad* target);
}  // namespace avx2

namespace avx512 {
void ToneLevels(const uint8_t* bgr, size_t pixels, uint8_t* levels);
void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map);
void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels);
void FilterRow(const FilterRowInput& input, uint8_t* target);
void ToQuads(const uint8_t* bgr, int count, Quad* quads);
void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out);
void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out);
void Interleave(const Quad* even, const Quad* odd, int count, Quad* target);
}  // namespace avx512

}  // namespace torv
