/*
 * Chooses the quantised levels of one 8 x 8 block so that dequantising and inverse-transforming
 * them reproduces the target samples. BlockFitter precomputes, for each level, how the samples
 * change when that level grows by one. RoundedLevels projects the target onto these changes for a
 * starting point. Fit then changes one level at a time, proposing each step from a linear error
 * model and keeping it only if a real decode lowers squared error plus the price of the block
 * code's bytes.
 */
#include "BlockFitting.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <numbers>

#include "StreamFormat.h"

namespace torv {
namespace {

// Trial levels per block: enough for the gains that matter, bounded for speed.
constexpr int MaxTrials = 40;

float Cosine(int frequency, int sample) {
    // With the frequency-0 factor and the division by 4 in the constructor, each two-dimensional
    // basis has unit energy, so levelEnergy_ comes out as the step squared.
    const double scale = frequency == 0 ? std::numbers::sqrt2 / 2 : 1.0;
    return static_cast<float>(scale *
                              std::cos((2 * sample + 1) * frequency * std::numbers::pi / 16));
}

float Dot(const float* a, const float* b) {
    float sum = 0;
    for (int s = 0; s < 64; ++s) sum += a[s] * b[s];
    return sum;
}

int ClampLevel(long level) { return static_cast<int>(std::clamp<long>(level, MinLevel, MaxLevel)); }

}  // namespace

DecodedSamples DecodeLevels(const Levels& levels, const vindel::CoefficientBlock& multipliers) {
    vindel::CoefficientBlock work;
    vindel::DequantiseBlock(work, levels, multipliers);
    vindel::InverseTransformBlock(work);
    DecodedSamples decoded;
    for (int s = 0; s < 64; ++s)
        decoded[s] = static_cast<uint8_t>(
            std::clamp(work[s] + vindel::LevelShift, vindel::StoredMinimum, vindel::StoredMaximum));
    return decoded;
}

double SquaredError(const TargetSamples& target, const DecodedSamples& decoded) {
    double sum = 0;
    for (int s = 0; s < 64; ++s) {
        const double difference = target[s] - decoded[s];
        sum += difference * difference;
    }
    return sum;
}

BlockFitter::BlockFitter(const vindel::CoefficientBlock& multipliers) : multipliers_(multipliers) {
    // Level i = 8u + v: u counts cycles along a block row (x), v down the rows (y);
    // the multipliers carry a factor 16 over the plain quantiser step.
    for (int i = 0; i < 64; ++i) {
        step_[i] = multipliers[i] / 16.0f;
        const int u = i / 8, v = i % 8;
        for (int s = 0; s < 64; ++s) {
            const int y = s / 8, x = s % 8;
            levelBasis_[64 * i + s] = step_[i] * Cosine(u, x) * Cosine(v, y) / 4;
        }
        levelEnergy_[i] = Dot(&levelBasis_[64 * i], &levelBasis_[64 * i]);
        // The transposed copy lets Correlate's inner loop read contiguous memory.
        for (int s = 0; s < 64; ++s) basisBySample_[64 * s + i] = levelBasis_[64 * i + s];
    }
}

void BlockFitter::Correlate(const DecodedSamples& decoded, const TargetSamples& target,
                            std::array<float, 64>& correlation) const {
    correlation.fill(0);
    for (int s = 0; s < 64; ++s) {
        const float residual = target[s] - decoded[s];
        const float* basis = &basisBySample_[64 * s];
        for (int i = 0; i < 64; ++i) correlation[i] += basis[i] * residual;
    }
}

Levels BlockFitter::RoundedLevels(const TargetSamples& target, const FitSettings& settings) const {
    std::array<float, 64> centred;
    for (int s = 0; s < 64; ++s) centred[s] = target[s] - vindel::LevelShift;
    Levels levels{};
    for (int i = 0; i < (settings.dcOnly ? 1 : 64); ++i) {
        // Since each basis has the step as its length, this is the coefficient over its step:
        // coefficient 10 with step 4 gives 2.5. The DC level is always kept; the others stay 0
        // below the dead zone.
        const float ratio = Dot(&levelBasis_[64 * i], centred.data()) / (step_[i] * step_[i]);
        if (i == 0 || std::fabs(ratio) >= settings.deadZone)
            levels[i] = static_cast<int16_t>(ClampLevel(std::lround(ratio)));
    }
    return levels;
}

FittedBlock BlockFitter::Decode(const Levels& levels, const TargetSamples& target) const {
    FittedBlock fit{levels, DecodeLevels(levels, multipliers_), 0};
    fit.squaredError = SquaredError(target, fit.decoded);
    return fit;
}

// Greedy descent: the linear model proposes the one-step change that should gain most;
// the decoder's own arithmetic decides. A refused step is not proposed again until some
// other step has been taken.
FittedBlock BlockFitter::Fit(const TargetSamples& target, const FitSettings& settings) const {
    auto cost = [&](const FittedBlock& candidate) {
        return candidate.squaredError +
               (settings.bytePrice > 0 ? settings.bytePrice * BlockCodeLength(candidate.levels)
                                       : 0.0);
    };
    FittedBlock fit = Decode(RoundedLevels(target, settings), target);
    double fitCost = cost(fit);
    // One bit per level and direction, at index 2i, plus 1 for an increase.
    std::bitset<128> refused;
    std::array<float, 64> correlation;
    Correlate(fit.decoded, target, correlation);
    for (int trial = 0; trial < MaxTrials; ++trial) {
        int bestLevel = -1, bestDirection = 0;
        float bestGain = 0;
        for (int i = 0; i < (settings.dcOnly ? 1 : 64); ++i) {
            const int direction = correlation[i] > 0 ? 1 : -1;
            const int next = fit.levels[i] + direction;
            if (refused[2 * i + (direction > 0)] || next < MinLevel || next > MaxLevel) continue;
            // Leaving zero adds a code byte and reaching zero saves one, an estimate of the block
            // code's real length.
            const int extraBytes = fit.levels[i] == 0 ? 1 : next == 0 ? -1 : 0;
            // Expanding the residual's squared error for a unit step gives 2|c| minus the basis
            // energy. With step 4 (energy 16), correlation 10 gains 4 and correlation 7 loses 2.
            // From a zero level at byte price 5, the 4 becomes -1, so that step is not proposed.
            const float gain =
                2 * std::fabs(correlation[i]) - levelEnergy_[i] - settings.bytePrice * extraBytes;
            if (gain > bestGain) bestGain = gain, bestLevel = i, bestDirection = direction;
        }
        if (bestLevel < 0) break;
        Levels levels = fit.levels;
        levels[bestLevel] = static_cast<int16_t>(levels[bestLevel] + bestDirection);
        const FittedBlock candidate = Decode(levels, target);
        const double candidateCost = cost(candidate);
        if (candidateCost < fitCost) {
            fit = candidate;
            fitCost = candidateCost;
            // The residual has changed, so earlier refusals may no longer hold and the
            // correlations are recomputed.
            refused.reset();
            Correlate(fit.decoded, target, correlation);
        } else {
            refused.set(2 * bestLevel + (bestDirection > 0));
        }
    }
    return fit;
}

}  // namespace torv
