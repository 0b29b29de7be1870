#include <algorithm>
#include <cstdint>
#include <limits>

#include "Enhance.h"
#include "EnhanceKernels.h"

namespace torv {
namespace {

// The curve is defined by extended-precision sums rounded to float at every store;
// elsewhere the results would differ in the last bits and so in the mapped bytes.
static_assert(std::numeric_limits<long double>::digits == 64,
              "tone correction needs 80-bit extended long double (x86 Linux)");

constexpr int Levels = 256;
constexpr int SmoothingRounds = 50;
constexpr long double Sixth = 1.0L / 6.0L;

// Entry i after one round of smoothing, which sweeps the curve upwards in place: it finds
// entry i - 1 smoothed already, i and i + 1 not yet.
float Smoothed(const ToneCurve& e, int i) {
    if (i == 0) return static_cast<float>((3.0L * e[0] + 2.0L * e[1] + e[2]) * Sixth);
    if (i == Levels - 1)
        return static_cast<float>((e[i - 2] + 2.0L * e[i - 1] + 3.0L * e[i]) * Sixth);
    return static_cast<float>((e[i - 1] + 2.0L * e[i] + e[i + 1]) * 0.25L);
}

// Round r + 1 may smooth entry i once round r has smoothed entry i + 1, so the rounds run
// together, each two entries behind the one before it: one round's sums wait on each
// other, different rounds' do not.
void Smooth(ToneCurve& e) {
    constexpr int Lag = 2;
    for (int step = 0; step < Levels + Lag * (SmoothingRounds - 1); ++step) {
        const int firstRound = std::max(0, (step - (Levels - 1) + Lag - 1) / Lag);
        const int lastRound = std::min(SmoothingRounds - 1, step / Lag);
        for (int round = firstRound; round <= lastRound; ++round) {
            const int i = step - Lag * round;
            e[i] = Smoothed(e, i);
        }
    }
}

}  // namespace

namespace plain {

void ToneLevels(const uint8_t* bgr, size_t pixels, uint8_t* levels) {
    for (size_t i = 0; i < pixels; ++i, bgr += 3)
        levels[i] = static_cast<uint8_t>((bgr[0] + bgr[1] + bgr[2]) / 3);
}

void MapBytes(uint8_t* bytes, size_t count, const uint8_t* map) {
    for (size_t i = 0; i < count; ++i) bytes[i] = map[bytes[i]];
}

}  // namespace plain

ToneCurve ComputeToneCurve(const Picture& picture, const EnhanceKernels& kernels) {
    // Counted in integers so that counts stay exact beyond float's 2^24; for any
    // smaller picture this equals counting in the float table itself. Levels are worked
    // out a stretch at a time, then counted in four tables taking turns: a run of equal
    // levels, common in photographs, would otherwise wait on its own last increment at
    // every pixel.
    constexpr size_t Tables = 4;
    constexpr size_t Stretch = 1024;
    uint64_t counts[Tables][Levels] = {};
    uint8_t levels[Stretch];
    const size_t pixels = picture.bytes.size() / 3;
    for (size_t start = 0; start < pixels; start += Stretch) {
        const size_t count = std::min(Stretch, pixels - start);
        kernels.toneLevels(picture.bytes.data() + 3 * start, count, levels);
        size_t i = 0;
        for (; i + Tables <= count; i += Tables) {
            ++counts[0][levels[i]];
            ++counts[1][levels[i + 1]];
            ++counts[2][levels[i + 2]];
            ++counts[3][levels[i + 3]];
        }
        for (; i < count; ++i) ++counts[0][levels[i]];
    }
    ToneCurve curve{};
    uint64_t cumulative = 0;
    for (int i = 0; i < Levels; ++i) {
        for (const auto& table : counts) cumulative += table[i];
        curve[i] = static_cast<float>(cumulative);
    }
    if (cumulative == 0) return curve;
    Smooth(curve);
    const float last = curve[255];
    for (float& entry : curve) entry = static_cast<float>(entry * 255.0L / last);
    return curve;
}

ToneCurve ComputeToneCurve(const Picture& picture) {
    return ComputeToneCurve(picture, ActiveEnhanceKernels());
}

void CorrectTone(Picture& picture, const EnhanceKernels& kernels) {
    if (picture.bytes.empty()) return;
    const ToneCurve curve = ComputeToneCurve(picture, kernels);
    uint8_t map[Levels];
    for (int v = 0; v < Levels; ++v) map[v] = static_cast<uint8_t>((v + curve[v]) * 0.5L);
    kernels.mapBytes(picture.bytes.data(), picture.bytes.size(), map);
}

void CorrectTone(Picture& picture) { CorrectTone(picture, ActiveEnhanceKernels()); }

}  // namespace torv
