// The vector kernels for x86-64 processors. Each function replaces the entries of the
// table that its instruction set does better, leaving the others as they are.
#pragma once

#include "DecoderKernels.h"

namespace vindel {

void AddSse2Kernels(DecoderKernels& kernels);
void AddAvx2Kernels(DecoderKernels& kernels);
void AddAvx512Kernels(DecoderKernels& kernels);

MarkerCounts FrameStreamSse2(const uint8_t* compressed, int32_t length, DecoderContext& context);
MarkerCounts FrameStreamAvx2(const uint8_t* compressed, int32_t length, DecoderContext& context);
MarkerCounts FrameStreamAvx512(const uint8_t* compressed, int32_t length, DecoderContext& context);
int32_t DecodeBlockCodeWindowed(CodeArea& area, const uint8_t* code, const DecoderContext& context);
void ConvertColourSse2(DecoderContext& context);
void ConvertColourAvx2(DecoderContext& context);
void ConvertColourAvx512(DecoderContext& context);
void ReconstructBlocksSse2(std::span<PendingBlock> blocks, std::span<const int32_t> blockPositions);

}  // namespace vindel
