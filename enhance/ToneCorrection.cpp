#include <cstdint>
#include <limits>

#include "Enhance.h"

namespace torv {
namespace {

// The curve is defined by extended-precision sums rounded to float at every store;
// elsewhere the results would differ in the last bits and so in the mapped bytes.
static_assert(std::numeric_limits<long double>::digits == 64,
              "tone correction needs 80-bit extended long double (x86 Linux)");

constexpr int Levels = 256;
constexpr int SmoothingRounds = 50;
constexpr long double Sixth = 1.0L / 6.0L;

void Smooth(ToneCurve& e) {
    e[0] = static_cast<float>((3.0L * e[0] + 2.0L * e[1] + e[2]) * Sixth);
    for (int i = 1; i < Levels - 1; ++i)
        e[i] = static_cast<float>((e[i - 1] + 2.0L * e[i] + e[i + 1]) * 0.25L);
    e[255] = static_cast<float>((e[253] + 2.0L * e[254] + 3.0L * e[255]) * Sixth);
}

}  // namespace

ToneCurve ComputeToneCurve(const Picture& picture) {
    // Counted in integers so that counts stay exact beyond float's 2^24; for any
    // smaller picture this equals counting in the float table itself.
    // Pixels take turns between four tables: a run of equal levels, common in photographs,
    // would otherwise wait on its own last increment at every pixel.
    constexpr size_t Tables = 4;
    uint64_t counts[Tables][Levels] = {};
    const uint8_t* bytes = picture.bytes.data();
    const size_t pixels = picture.bytes.size() / 3;
    for (size_t i = 0; i < pixels; ++i, bytes += 3)
        ++counts[i % Tables][(bytes[0] + bytes[1] + bytes[2]) / 3];
    ToneCurve curve{};
    uint64_t cumulative = 0;
    for (int i = 0; i < Levels; ++i) {
        for (const auto& table : counts) cumulative += table[i];
        curve[i] = static_cast<float>(cumulative);
    }
    if (cumulative == 0) return curve;
    for (int round = 0; round < SmoothingRounds; ++round) Smooth(curve);
    const float last = curve[255];
    for (float& entry : curve) entry = static_cast<float>(entry * 255.0L / last);
    return curve;
}

void CorrectTone(Picture& picture) {
    if (picture.bytes.empty()) return;
    const ToneCurve curve = ComputeToneCurve(picture);
    uint8_t map[Levels];
    for (int v = 0; v < Levels; ++v) map[v] = static_cast<uint8_t>((v + curve[v]) * 0.5L);
    for (uint8_t& byte : picture.bytes) byte = map[byte];
}

}  // namespace torv
