// Choosing the 64 levels of one block so that the camera's decoder, with its own
// fixed-point arithmetic and clamping, reproduces the target samples as closely as
// possible.
#pragma once

#include <array>
#include <cstdint>

#include "BlockCode.h"
#include "DecoderContext.h"

namespace torv {

// 64 samples in the order the decoder's transform produces them: entry 8y + x is row
// y, sample x of the block row as the decoder stores it (x = 0 at the area's right).
using TargetSamples = std::array<float, 64>;
using DecodedSamples = std::array<uint8_t, 64>;

struct FitSettings {
    // A transform coefficient starts as 0 below this fraction of its quantiser step.
    float deadZone = 0.5f;
    // Squared sample error that one more code byte must save to be spent.
    float bytePrice = 0.0f;
    bool dcOnly = false;
};

struct FittedBlock {
    Levels levels{};
    DecodedSamples decoded{};
    double squaredError = 0;
};

// What the decoder stores for these levels with these multipliers.
DecodedSamples DecodeLevels(const Levels& levels, const vindel::CoefficientBlock& multipliers);

double SquaredError(const TargetSamples& target, const DecodedSamples& decoded);

class BlockFitter {
  public:
    explicit BlockFitter(const vindel::CoefficientBlock& multipliers);

    // The result's code stays far below MaxBlockCodeBytes: at most 64 levels, and the
    // samples' energy (64 x 112^2 at most) pays for no more than about 14 long codes
    // even at the smallest quantiser steps.
    FittedBlock Fit(const TargetSamples& target, const FitSettings& settings) const;

  private:
    // The rounded transform of the target, small levels left at 0 by the dead zone.
    Levels RoundedLevels(const TargetSamples& target, const FitSettings& settings) const;
    FittedBlock Decode(const Levels& levels, const TargetSamples& target) const;
    // For every level, how far the residual target - decoded lies along its basis.
    void Correlate(const DecodedSamples& decoded, const TargetSamples& target,
                   std::array<float, 64>& correlation) const;

    const vindel::CoefficientBlock& multipliers_;
    // Change of each sample (entry 64i + s) when level i grows by one, in the exact
    // transform; the decoder's fixed-point result follows it to within a few units.
    std::array<float, 64 * 64> levelBasis_{};
    std::array<float, 64 * 64> basisBySample_{};  // the same, entry 64s + i
    std::array<float, 64> levelEnergy_{};
    std::array<float, 64> step_{};
};

}  // namespace torv
