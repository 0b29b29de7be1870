#include "FrameScaling.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace torv {
namespace {

// For each of outputCount cells covering [start, start + length) of the input axis,
// the input pixels it overlaps and their share of the cell, summing to 1.
template <typename Tap>
std::vector<std::vector<Tap>> AxisTaps(double start, double length, int outputCount,
                                       int inputCount) {
    std::vector<std::vector<Tap>> taps(outputCount);
    const double cell = length / outputCount;
    for (int i = 0; i < outputCount; ++i) {
        const double from = start + i * cell;
        const double to = from + cell;
        const int first = std::clamp(static_cast<int>(std::floor(from)), 0, inputCount - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, first, inputCount - 1);
        for (int s = first; s <= last; ++s) {
            const double overlap = std::min<double>(to, s + 1) - std::max<double>(from, s);
            if (overlap > 0) taps[i].push_back({s, static_cast<float>(overlap / cell)});
        }
        if (taps[i].empty()) taps[i].push_back({first, 1.0f});
    }
    return taps;
}

}  // namespace

FrameScaler::FrameScaler(int width, int height)
    : usesOfRow_(height),
      sums_(static_cast<size_t>(FrameHeight) * FrameWidth * 3),
      narrowed_(FrameWidth * 3) {
    // Centred 4:3 area in continuous pixel coordinates.
    double areaWidth = width;
    double areaHeight = height;
    if (areaWidth * 3 > areaHeight * 4)
        areaWidth = areaHeight * 4 / 3;
    else
        areaHeight = areaWidth * 3 / 4;
    columns_ = AxisTaps<Tap>((width - areaWidth) / 2, areaWidth, FrameWidth, width);
    const auto rows = AxisTaps<Tap>((height - areaHeight) / 2, areaHeight, FrameHeight, height);
    for (int y = 0; y < FrameHeight; ++y)
        for (const Tap& tap : rows[y]) usesOfRow_[tap.source].push_back({y, tap.weight});
}

// Each input row is narrowed once and spread over the output rows it falls in, so
// memory stays bounded by the frame however tall the input is.
void FrameScaler::AddRow(int y, const uint8_t* in) {
    if (usesOfRow_[y].empty()) return;
    std::fill(narrowed_.begin(), narrowed_.end(), 0.0f);
    for (int x = 0; x < FrameWidth; ++x)
        for (const Tap& tap : columns_[x])
            for (int c = 0; c < 3; ++c) narrowed_[3 * x + c] += tap.weight * in[3 * tap.source + c];
    for (const auto& [outputRow, weight] : usesOfRow_[y]) {
        float* out = sums_.data() + static_cast<size_t>(outputRow) * FrameWidth * 3;
        for (int i = 0; i < FrameWidth * 3; ++i) out[i] += weight * narrowed_[i];
    }
}

Picture FrameScaler::Frame() const {
    Picture frame(FrameWidth, FrameHeight);
    for (size_t i = 0; i < sums_.size(); ++i)
        frame.bytes[i] = static_cast<uint8_t>(std::clamp(std::lround(sums_[i]), 0L, 255L));
    return frame;
}

Picture ScaleToFrame(const Picture& picture) {
    FrameScaler scaler(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) scaler.AddRow(y, picture.row(y));
    return scaler.Frame();
}

}  // namespace torv
