#include <algorithm>
#include <array>
#include <cstring>

#include "DecoderContext.h"
#include "DecoderKernels.h"
#include "Framing.h"
#include "StreamFormat.h"

namespace vindel {
namespace {

constexpr int32_t FirstMacroblockPosition = 6;

bool IsWholePicture(const MarkerCounts& counts, const DecoderContext& context) {
    return counts.macroblockMarkers >= context.macroblockCount &&
           counts.blockMarkers >= int64_t{context.macroblockCount} * context.blocksPerMacroblock;
}

}  // namespace

int16_t DecodeStream(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    // Without an end marker, or even a start marker, the stream still has to hold a
    // whole picture before it is decoded.
    if (!IsWholePicture(context.kernels->frameStream(compressed, length, context), context))
        return 0;
    DecodeMacroblocks(context);
    context.kernels->convertColour(context);
    return 1;
}

MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    Framer framer(context);
    framer.Frame(compressed, 0, length);
    return framer.Finish();
}

void DecodeMacroblocks(DecoderContext& context) {
    const DecoderKernels& kernels = *context.kernels;
    const uint8_t* stream = context.streamBuffer.data();
    int32_t readPosition = FirstMacroblockPosition;
    int16_t blockNumber = 0;
    int16_t previousBlock = static_cast<int16_t>(context.blocksPerMacroblock - 1);
    // Coded blocks are reconstructed a few at a time, so that vector kernels can work on
    // several at once; reconstruction leaves their coefficients cleared for the next.
    // A repeat copies the block before it, so repeats wait until the blocks before them
    // are reconstructed, and then follow in order: the batch need not be cut short.
    std::array<PendingBlock, 8> pending{};
    size_t pendingCount = 0;
    std::array<PendingRepeat, 8> repeats{};
    size_t repeatCount = 0;
    const auto reconstructPending = [&] {
        kernels.reconstructBlocks(std::span(pending).first(pendingCount), context.blockPositions);
        for (const PendingRepeat& repeat : std::span(repeats).first(repeatCount))
            kernels.repeatBlock(*repeat.plane, *repeat.previousPlane, repeat.blockNumber,
                                context.blockPositions);
        pendingCount = 0;
        repeatCount = 0;
    };
    for (int macroblock = 0; macroblock < context.macroblockCount; ++macroblock) {
        readPosition += 3;
        for (int16_t b = 0; b < context.blocksPerMacroblock; ++b) {
            // The walk trusts the layout, so a malformed stream can send it past the
            // framed bytes: the padding there reads as an empty code.
            const uint8_t* code = stream + std::min(readPosition, context.streamLength);
            PlaneBuffer& plane = context.planes[context.blockPlane[b]];
            if (code[0] >= FirstRepeatMarker) {
                repeats[repeatCount++] = {
                    &plane, &context.planes[context.blockPlane[previousBlock]], blockNumber};
                if (repeatCount == repeats.size()) reconstructPending();
                readPosition += 2;
            } else {
                PendingBlock& block = pending[pendingCount++];
                readPosition += kernels.decodeBlockCode(block.coefficients, code, context) + 1;
                block.multipliers = context.blockQuant[b];
                block.plane = &plane;
                block.blockNumber = blockNumber;
                if (pendingCount == pending.size()) reconstructPending();
            }
            ++blockNumber;
            previousBlock = b;
        }
    }
    reconstructPending();
}

}  // namespace vindel
