// The decoder's hot stages as one table of function pointers. The plain functions of
// DecoderContext.h are the definition; vector versions in x86/ give the same bytes and
// replace them where the processor runs them. The table is filled once per process.
#pragma once

#include "DecoderContext.h"
#include "SimdSet.h"

namespace vindel {

struct DecoderKernels {
    MarkerCounts (*frameStream)(const uint8_t* compressed, int32_t length, DecoderContext& context);
    // Returns the index of the byte where decoding stopped, as DecodePaddedBlockCode.
    int32_t (*decodeBlockCode)(CodeArea& area, const uint8_t* code, const DecoderContext& context);
    void (*dequantiseBlock)(CoefficientBlock& workBlock, std::span<const int16_t, 64> coefficients,
                            const CoefficientBlock& multipliers);
    void (*inverseTransformBlock)(CoefficientBlock& workBlock);
    void (*storeBlock)(PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
                       std::span<const int32_t> blockPositions);
    // The three stages above for a batch of blocks at once: what the walk calls. The
    // stages have entries of their own so that each is proved and timed by itself.
    void (*reconstructBlocks)(std::span<PendingBlock> blocks,
                              std::span<const int32_t> blockPositions);
    void (*repeatBlock)(PlaneBuffer& plane, const PlaneBuffer& previousPlane, int16_t blockNumber,
                        std::span<const int32_t> blockPositions);
    void (*convertColour)(DecoderContext& context);
};

// The kernels of one set; a set this build or processor lacks gives the best it has
// (torv::TableOfSet, as for the enhancements).
const DecoderKernels& KernelsFor(torv::SimdSet set);

// The kernels of torv::ActiveSimdSet().
const DecoderKernels& ActiveKernels();

}  // namespace vindel
