#include "Encoder.h"

#include <array>
#include <new>
#include <utility>

#include "BlockFitting.h"
#include "ColourPlanes.h"
#include "FrameScaling.h"
#include "StreamWriter.h"

namespace torv {
namespace {

constexpr int MacroblockColumns = FrameWidth / 16;
constexpr int MacroblockCount = MacroblockColumns * (FrameHeight / 16);
constexpr int BlocksPerMacroblock = 6;

// From finest to coarsest; the last one fits any picture (DC terms only).
constexpr FitSettings Coarseness[] = {
    {0.5f, 0.0f, false},    {0.6f, 40.0f, false},   {0.8f, 150.0f, false}, {1.0f, 400.0f, false},
    {1.5f, 1200.0f, false}, {2.5f, 4000.0f, false}, {0.5f, 0.0f, true},
};

struct Multipliers {
    vindel::CoefficientBlock luma{};
    vindel::CoefficientBlock chroma{};
};

// The decoder's own dequantisation tables, so that encoder and decoder cannot drift.
const Multipliers& DecoderMultipliers() {
    static const Multipliers multipliers = [] {
        vindel::DecoderContext context;
        context.width = FrameWidth;
        context.height = FrameHeight;
        if (!vindel::SetUpDecoder(context)) throw std::bad_alloc();
        return Multipliers{context.lumaQuant, context.chromaQuant};
    }();
    return multipliers;
}

// Samples of block b of macroblock m in the decoder's order: macroblocks of a row from
// the right, the right-hand Y blocks first, each block row from its right-hand end.
TargetSamples GatherBlock(const ColourPlanes& planes, int macroblock, int block) {
    const int row = macroblock / MacroblockColumns;
    const int column = MacroblockColumns - 1 - macroblock % MacroblockColumns;
    const std::vector<float>* plane = &planes.luma;
    int width = FrameWidth, top = 16 * row, left = 16 * column;
    if (block < 4) {
        top += (block & 1) * 8;
        left += block < 2 ? 8 : 0;
    } else {
        plane = block == 4 ? &planes.blueDifference : &planes.redDifference;
        width = FrameWidth / 2, top = 8 * row, left = 8 * column;
    }
    TargetSamples samples;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) samples[8 * y + x] = (*plane)[(top + y) * width + left + 7 - x];
    return samples;
}

std::vector<uint8_t> EncodeBlocks(const std::vector<TargetSamples>& targets,
                                  const FitSettings& settings) {
    const Multipliers& multipliers = DecoderMultipliers();
    const BlockFitter lumaFitter(multipliers.luma), chromaFitter(multipliers.chroma);
    StreamWriter writer;
    DecodedSamples previous{};
    for (int n = 0; n < static_cast<int>(targets.size()); ++n) {
        const int block = n % BlocksPerMacroblock;
        if (block == 0) writer.BeginMacroblock();
        const TargetSamples& target = targets[n];
        // The same target with the same multipliers would be fitted the same way, and
        // the block before chose the samples it left behind over that fit (flat areas).
        const bool sameMultipliers = block != 0 && block != 4;
        if (sameMultipliers && target == targets[n - 1]) {
            writer.RepeatedBlock();
            continue;
        }
        const FittedBlock fit = (block < 4 ? lumaFitter : chromaFitter).Fit(target, settings);
        const BlockCode code = EncodeBlockCode(fit.levels);
        // Repeating the block before costs no code at all; take it whenever it is as
        // close to the target as the block's own code.
        if (n > 0 && SquaredError(target, previous) <=
                         fit.squaredError + settings.bytePrice * code.bytes.size()) {
            writer.RepeatedBlock();
            continue;
        }
        writer.CodedBlock(code);
        previous = fit.decoded;
    }
    return writer.Finish();
}

}  // namespace

std::vector<uint8_t> EncodePicture(const Picture& picture, size_t maxBytes) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    const ColourPlanes planes = SplitIntoPlanes(ScaleToFrame(picture));
    std::vector<TargetSamples> targets;
    targets.reserve(MacroblockCount * BlocksPerMacroblock);
    for (int m = 0; m < MacroblockCount; ++m)
        for (int b = 0; b < BlocksPerMacroblock; ++b) targets.push_back(GatherBlock(planes, m, b));
    // Most pictures fit at the finest setting; the others search the coarser ones by
    // halving, sizes falling as the settings coarsen.
    std::vector<uint8_t> stream = EncodeBlocks(targets, Coarseness[0]);
    if (stream.size() <= maxBytes) return stream;
    int tooFine = 0, fits = static_cast<int>(std::size(Coarseness)) - 1;
    std::vector<uint8_t> fitting;
    while (fits - tooFine > 1) {
        const int middle = (tooFine + fits) / 2;
        stream = EncodeBlocks(targets, Coarseness[middle]);
        if (stream.size() <= maxBytes)
            fits = middle, fitting = std::move(stream);
        else
            tooFine = middle;
    }
    return fitting.empty() ? EncodeBlocks(targets, Coarseness[fits]) : fitting;
}

}  // namespace torv
