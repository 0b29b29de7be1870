#include <new>

#include "DecoderContext.h"
#include "DecoderKernels.h"
#include "StreamFormat.h"

namespace vindel {
namespace {

constexpr CoefficientBlock LumaBaseTable = {
    16, 12, 14, 14, 18, 24, 49, 75,  //
    11, 12, 13, 17, 22, 35, 66, 99,  //
    10, 14, 16, 22, 37, 56, 75, 99,  //
    16, 19, 24, 29, 56, 66, 85, 99,  //
    24, 26, 40, 56, 66, 85, 99, 99,  //
    40, 56, 56, 85, 99, 99, 99, 99,  //
    56, 66, 66, 85, 99, 99, 99, 99,  //
    66, 56, 56, 66, 75, 99, 99, 99,
};

constexpr CoefficientBlock ChromaBaseTable = {
    17, 18, 24, 47, 99, 99, 99, 99,  //
    18, 21, 26, 66, 99, 99, 99, 99,  //
    24, 26, 56, 99, 99, 99, 99, 99,  //
    47, 66, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,  //
    99, 99, 99, 99, 99, 99, 99, 99,
};

CoefficientBlock Multipliers(const CoefficientBlock& base) {
    CoefficientBlock multipliers;
    for (size_t i = 0; i < base.size(); ++i)
        multipliers[i] = static_cast<int16_t>((base[i] >> 1) << 4);
    return multipliers;
}

int16_t SignedBits(int value, int bits) {
    const int sign = 1 << (bits - 1);
    return static_cast<int16_t>((value & (sign - 1)) - (value & sign));
}

bool AllocateBuffers(DecoderContext& context) {
    const size_t planeSize = static_cast<size_t>(context.width) * context.height;
    try {
        for (PlaneBuffer& plane : context.planes) plane.pixels.resize(planeSize);
        context.blockPositions.resize(static_cast<size_t>(context.macroblockCount) *
                                      context.blocksPerMacroblock);
        context.streamBuffer.resize(StreamCapacity(context) + StreamPadding);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

size_t StreamCapacity(const DecoderContext& context) {
    return static_cast<size_t>(context.width) * context.height * 3;
}

bool SetUpDecoder(DecoderContext& context) {
    context.blocksPerMacroblock = 6;
    context.blockPlane = {LumaPlane, LumaPlane,           LumaPlane,
                          LumaPlane, BlueDifferencePlane, RedDifferencePlane};
    context.blockQuant = {&context.lumaQuant, &context.lumaQuant,   &context.lumaQuant,
                          &context.lumaQuant, &context.chromaQuant, &context.chromaQuant};
    context.lumaQuant = Multipliers(LumaBaseTable);
    context.chromaQuant = Multipliers(ChromaBaseTable);

    context.mbColumns = context.width / 16;
    context.mbRows = context.height / 16;
    context.macroblockCount = static_cast<int16_t>(context.mbColumns * context.mbRows);
    context.outputStride = context.width * 3;
    context.kernels = &ActiveKernels();

    if (!AllocateBuffers(context)) return false;
    BuildBlockPositions(context);
    BuildCodeTables(context);
    BuildBlockOffsets(context);
    return true;
}

void BuildBlockPositions(DecoderContext& context) {
    const int32_t n = context.mbColumns;
    size_t t = 0;
    for (int32_t y = 0; y < context.mbRows; ++y) {
        for (int32_t x = n - 1; x >= 0; --x) {
            const int32_t base = 256 * y * n + 16 * x;
            const int32_t chromaBase = 64 * y * n + 8 * x;
            const int32_t lowerHalf = 128 * n;
            for (int32_t position :
                 {base + 8, base + lowerHalf + 8, base, base + lowerHalf, chromaBase, chromaBase})
                context.blockPositions[t++] = position;
        }
    }
}

void BuildCodeTables(DecoderContext& context) {
    for (int b = 0; b < 256; ++b) {
        context.pairLowTable[b] = SignedBits(b, 3);
        context.pairHighTable[b] = SignedBits(b >> 3, 3);
        context.shortLevelTable[b] = SignedBits(b, 6);
    }
    constexpr uint8_t Sink = CodeSinkOffset;
    // A position code keeps the position's bits above the block, so that a decoder that
    // runs past the block's end keeps writing past its coefficients.
    constexpr uint8_t AboveBlock = 0xC0;
    // Every rule writes two entries; those a code has no value for lie past the
    // coefficients (Sink, Sink + 1), as does a pair's second value at position 63.
    for (int b = 0; b < 256; ++b) {
        const auto position = static_cast<uint8_t>(b & 0x3F);
        // Sets nothing; moves to the position in the byte's low six bits.
        context.codeRules[256 * PositionCode + b] = {0, 0, Sink, Sink + 1, AboveBlock, position};
        // Two values at p and p + 1; moves on by two.
        context.codeRules[256 * PairCode + b] = {
            context.pairHighTable[b], context.pairLowTable[b], 0, 1, 0xFF, 2};
        // One value at p; moves on by one.
        context.codeRules[256 * ShortCode + b] = {
            context.shortLevelTable[b], 0, 0, Sink + 1, 0xFF, 1};
        // One value at p, whose low seven bits the decoder adds from the second byte.
        context.codeRules[256 * LongCode + b] = {
            LongValue(static_cast<uint8_t>(b), 0), 0, 0, Sink + 1, 0xFF, 1};
    }
}

void BuildBlockOffsets(DecoderContext& context) {
    for (PlaneBuffer& plane : context.planes) {
        const bool luma = &plane == &context.planes[LumaPlane];
        const int32_t stride = luma ? context.width : context.width / 2;
        for (int r = 0; r < 8; ++r)
            for (int j = 0; j < 8; ++j)
                plane.blockOffsets[8 * r + j] = static_cast<int16_t>(r * stride + (7 - j));
    }
}

}  // namespace vindel
