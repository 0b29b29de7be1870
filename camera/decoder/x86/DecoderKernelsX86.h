// The decoder's vector kernels for x86-64 processors, by instruction set; each has the
// contract of its entry in DecoderKernels and gives the plain kernel's bytes.
#pragma once

#include "DecoderKernels.h"

namespace vindel {

// Plain code, but it loads eight bytes at a time from a little-endian stream.
int32_t DecodeBlockCodeWindowed(CodeArea& area, const uint8_t* code, const DecoderContext& context);

namespace sse2 {
MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context);
void DequantiseBlock(CoefficientBlock& workBlock, std::span<const int16_t, 64> coefficients,
                     const CoefficientBlock& multipliers);
void InverseTransformBlock(CoefficientBlock& workBlock);
void StoreBlock(PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
                std::span<const int32_t> blockPositions);
void ReconstructBlocks(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions);
void ConvertColour(DecoderContext& context);
}  // namespace sse2

namespace avx2 {
MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context);
void ReconstructBlocks(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions);
void ConvertColour(DecoderContext& context);
}  // namespace avx2

namespace avx512 {
MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context);
void ConvertColour(DecoderContext& context);
}  // namespace avx512

}  // namespace vindel
