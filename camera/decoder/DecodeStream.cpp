#include "DecoderContext.h"

namespace vindel {
namespace {

constexpr uint8_t EscapeMarker = 96;
constexpr uint8_t FirstMacroblockMarker = 64;
constexpr uint8_t FirstBlockMarker = 128;
constexpr uint8_t FirstRepeatMarker = 192;
constexpr int32_t EscapeLookBack = 8;
constexpr int32_t FirstMacroblockPosition = 6;

// The framed stream never outgrows its buffer, whatever length the caller claims;
// bytes beyond it are dropped (a camera picture is far smaller).
void Append(DecoderContext& context, uint8_t byte) {
    if (context.streamBuffer.size() < StreamCapacity(context)) context.streamBuffer.push_back(byte);
}

void AppendMarker(DecoderContext& context, uint8_t marker) {
    Append(context, 0);
    Append(context, marker);
}

// The walk trusts the layout, so a malformed stream can send it past the framed bytes:
// those read as an empty code, that is as 0.
std::span<const uint8_t> FramedFrom(const DecoderContext& context, int32_t position) {
    const std::span<const uint8_t> framed(context.streamBuffer);
    return static_cast<size_t>(position) < framed.size() ? framed.subspan(position)
                                                         : std::span<const uint8_t>();
}

}  // namespace

int16_t DecodeStream(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    int64_t macroblockMarkers = 0;
    int64_t blockMarkers = 0;
    bool started = false;
    context.streamBuffer.clear();
    for (int32_t k = 0; k < length; ++k) {
        for (; k < length && compressed[k] != 0; ++k) Append(context, compressed[k]);
        while (k < length && compressed[k] == 0) ++k;
        if (k == length) break;
        const uint8_t marker = compressed[k];
        if (marker == EscapeMarker) {
            // A byte before the first received one counts as 0.
            if (k < EscapeLookBack || compressed[k - EscapeLookBack] == 0) Append(context, 0);
        } else if (marker >= FirstMacroblockMarker) {
            AppendMarker(context, marker);
            ++(marker >= FirstBlockMarker ? blockMarkers : macroblockMarkers);
        } else if (!started) {
            started = true;
            context.streamBuffer.clear();
            AppendMarker(context, marker);
        } else {
            break;  // end marker
        }
    }
    // Without an end marker, or even a start marker, the stream still has to hold a
    // whole picture before it is decoded.
    if (macroblockMarkers < context.macroblockCount ||
        blockMarkers < int64_t{context.macroblockCount} * context.blocksPerMacroblock)
        return 0;
    Append(context, 0);
    DecodeMacroblocks(context);
    return 1;
}

void DecodeMacroblocks(DecoderContext& context) {
    int32_t readPosition = FirstMacroblockPosition;
    int16_t blockNumber = 0;
    int16_t previousBlock = static_cast<int16_t>(context.blocksPerMacroblock - 1);
    CoefficientBlock coefficients;
    CoefficientBlock workBlock;
    for (int macroblock = 0; macroblock < context.macroblockCount; ++macroblock) {
        readPosition += 3;
        for (int16_t b = 0; b < context.blocksPerMacroblock; ++b) {
            const std::span<const uint8_t> code = FramedFrom(context, readPosition);
            PlaneBuffer& plane = context.planes[context.blockPlane[b]];
            if (!code.empty() && code[0] >= FirstRepeatMarker) {
                RepeatBlock(plane, context.planes[context.blockPlane[previousBlock]], blockNumber,
                            context.blockPositions);
                readPosition += 2;
            } else {
                coefficients.fill(0);
                readPosition += DecodeBlockCode(coefficients, code, context) + 1;
                DequantiseBlock(workBlock, coefficients, *context.blockQuant[b]);
                InverseTransformBlock(workBlock);
                StoreBlock(plane, workBlock, blockNumber, context.blockPositions);
            }
            ++blockNumber;
            previousBlock = b;
        }
    }
    ConvertColour(context);
}

}  // namespace vindel
