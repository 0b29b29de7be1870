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

constexpr int ChromaWidth = FrameWidth / 2;
constexpr int MacroblockColumns = FrameWidth / 16;
constexpr int MacroblockCount = MacroblockColumns * (FrameHeight / 16);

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

// Where block b of macroblock m lies in its plane: macroblocks of a row from the
// right, the right-hand Y blocks first.
struct BlockArea {
    int width;  // of the plane
    int top;
    int left;
};

BlockArea AreaOf(int macroblock, int block) {
    const int row = macroblock / MacroblockColumns;
    const int column = MacroblockColumns - 1 - macroblock % MacroblockColumns;
    if (block >= 4) return {ChromaWidth, 8 * row, 8 * column};
    return {FrameWidth, 16 * row + (block & 1) * 8, 16 * column + (block < 2 ? 8 : 0)};
}

// Sample x of a block row in the decoder's order is column 7 - x of the area.
size_t PlaneIndex(const BlockArea& area, int sample) {
    return static_cast<size_t>(area.top + sample / 8) * area.width + area.left + 7 - sample % 8;
}

TargetSamples Gather(const std::vector<float>& plane, const BlockArea& area) {
    TargetSamples samples;
    for (int s = 0; s < 64; ++s) samples[s] = plane[PlaneIndex(area, s)];
    return samples;
}

void Scatter(const DecodedSamples& samples, const BlockArea& area, std::vector<uint8_t>& plane) {
    for (int s = 0; s < 64; ++s) plane[PlaneIndex(area, s)] = samples[s];
}

// Repeating the block before costs no code at all; it is taken whenever it comes as
// close to the target as the block's own code.
bool RepeatServes(const TargetSamples& target, const DecodedSamples& before, const FittedBlock& fit,
                  const FitSettings& settings) {
    return SquaredError(target, before) <=
           fit.squaredError + settings.bytePrice * BlockCodeLength(fit.levels);
}

struct ChromaChoice {
    FittedBlock blue;
    FittedBlock red;
    bool redRepeatsBlue;
};

// Chroma is settled first, so that luma can make up for what it lost.
std::vector<ChromaChoice> FitChroma(const ChromaPlanes& targets, const BlockFitter& fitter,
                                    const FitSettings& settings, std::vector<uint8_t>& blue,
                                    std::vector<uint8_t>& red) {
    std::vector<ChromaChoice> choices(MacroblockCount);
    for (int m = 0; m < MacroblockCount; ++m) {
        const BlockArea area = AreaOf(m, 4);
        const TargetSamples blueTarget = Gather(targets.blueDifference, area);
        const TargetSamples redTarget = Gather(targets.redDifference, area);
        ChromaChoice& choice = choices[m];
        choice.blue = fitter.Fit(blueTarget, settings);
        // The same target with the same multipliers would be fitted the same way.
        choice.redRepeatsBlue = redTarget == blueTarget;
        if (!choice.redRepeatsBlue) {
            choice.red = fitter.Fit(redTarget, settings);
            choice.redRepeatsBlue =
                RepeatServes(redTarget, choice.blue.decoded, choice.red, settings);
        }
        if (choice.redRepeatsBlue) choice.red.decoded = choice.blue.decoded;
        Scatter(choice.blue.decoded, area, blue);
        Scatter(choice.red.decoded, area, red);
    }
    return choices;
}

std::vector<uint8_t> EncodeBlocks(const Picture& frame, const ChromaPlanes& chromaTargets,
                                  const FitSettings& settings) {
    const Multipliers& multipliers = DecoderMultipliers();
    const BlockFitter lumaFitter(multipliers.luma), chromaFitter(multipliers.chroma);
    std::vector<uint8_t> blue(ChromaWidth * FrameHeight / 2), red(blue.size());
    const std::vector<ChromaChoice> chroma =
        FitChroma(chromaTargets, chromaFitter, settings, blue, red);
    const std::vector<float> luma = LumaTargets(frame, blue, red);

    StreamWriter writer;
    DecodedSamples previous{};
    auto emit = [&](const FittedBlock& fit, bool repeat) {
        if (repeat) {
            writer.RepeatedBlock();
        } else {
            writer.CodedBlock(EncodeBlockCode(fit.levels));
            previous = fit.decoded;
        }
    };
    for (int m = 0; m < MacroblockCount; ++m) {
        writer.BeginMacroblock();
        TargetSamples previousTarget{};
        for (int b = 0; b < 4; ++b) {
            const TargetSamples target = Gather(luma, AreaOf(m, b));
            // A Y block after a Y block with the same target would be fitted the same
            // way, and that one chose the samples it left behind (flat areas).
            if (b > 0 && target == previousTarget) {
                writer.RepeatedBlock();
                continue;
            }
            previousTarget = target;
            const FittedBlock fit = lumaFitter.Fit(target, settings);
            emit(fit, m + b > 0 && RepeatServes(target, previous, fit, settings));
        }
        // Cb may repeat a Y block only where that changes nothing: luma was fitted to
        // exactly these Cb samples.
        emit(chroma[m].blue, chroma[m].blue.decoded == previous);
        emit(chroma[m].red, chroma[m].redRepeatsBlue);
    }
    return writer.Finish();
}

}  // namespace

std::vector<uint8_t> EncodePicture(const Picture& picture, size_t maxBytes) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    return EncodeFrame(ScaleToFrame(picture), maxBytes);
}

std::vector<uint8_t> EncodeFrame(const Picture& frame, size_t maxBytes) {
    const ChromaPlanes chroma = ChromaTargets(frame);
    // Most pictures fit at the finest setting; the others search the coarser ones by
    // halving, sizes falling as the settings coarsen.
    std::vector<uint8_t> stream = EncodeBlocks(frame, chroma, Coarseness[0]);
    if (stream.size() <= maxBytes) return stream;
    int tooFine = 0, fits = static_cast<int>(std::size(Coarseness)) - 1;
    std::vector<uint8_t> fitting;
    while (fits - tooFine > 1) {
        const int middle = (tooFine + fits) / 2;
        stream = EncodeBlocks(frame, chroma, Coarseness[middle]);
        if (stream.size() <= maxBytes)
            fits = middle, fitting = std::move(stream);
        else
            tooFine = middle;
    }
    return fitting.empty() ? EncodeBlocks(frame, chroma, Coarseness[fits]) : fitting;
}

}  // namespace torv
