// The saturation boost's kernel, written once for any vector width. V is one instruction
// set's operations (x86/VectorOps*.h) with the kernel's own, on a vector of V::Lanes quads; each
// x86 kernel source instantiates it with its own, under its own compiler flags, so the
// instantiation lives in an unnamed namespace of that source.
#pragma once

#include <array>

#include "EnhanceKernels.h"

namespace torv {
namespace {

// Byte positions in a quad: blue, green, red; Zero gives a zero byte.
constexpr uint8_t Blue = 0, Green = 1, Red = 2, Zero = 0x80;
constexpr int32_t Positions(uint8_t byte0, uint8_t byte1, uint8_t byte2) {
    return byte0 | byte1 << 8 | byte2 << 16 | Zero << 24;
}

// Per lane, the entry of an eight-entry table that the low three bits of index pick, as
// a byte shuffle of that lane's own quad: the byte offset of the lane in its 128-bit
// block is added to the entry's byte positions.
template <typename V>
[[gnu::always_inline]] inline typename V::Vector LaneShuffle(typename V::Vector table,
                                                             typename V::Vector index) {
    const typename V::Vector blockOffsets =
        V::Table({0, 0x04040404, 0x08080808, 0x0C0C0C0C, 0, 0x04040404, 0x08080808, 0x0C0C0C0C});
    return V::Add32(V::Entry(table, index), blockOffsets);
}

// Every value here is below 2^16, and so is every product: 16-bit multiplications of the
// low halves (the high halves being zero) are exact. x / 100 for 0 <= x < 43700 is
// (x * 5243) >> 19, and x / 255 for 0 <= x <= 65025 is (x * 32897) >> 23.
template <typename V>
[[gnu::always_inline]] inline typename V::Vector DivideBy100(typename V::Vector x) {
    return V::template ShiftRightLogical32<3>(V::MultiplyHighUnsigned16(x, V::Broadcast32(5243)));
}
template <typename V>
[[gnu::always_inline]] inline typename V::Vector DivideBy255(typename V::Vector x) {
    return V::template ShiftRightLogical32<7>(V::MultiplyHighUnsigned16(x, V::Broadcast32(32897)));
}

// The tables of the saturation kernel, by the case numbers and sectors of the comparisons
// below.
template <typename V>
struct SaturationTables {
    // By negated case number: 0, 7 (b<r<g), 6 (b<r, b<g), 5 (cannot be), 4 (g<=b<r),
    // 3 (r<=b<g), 2 (cannot be), 1 (b>=g>r).
    typename V::Vector hueBase = V::Table({256, 64, 0, 0, 320, 128, 0, 192});
    typename V::Vector riseChannels = V::Table(
        {Positions(Red, Zero, Green), Positions(Green, Zero, Red), Positions(Green, Zero, Blue),
         Positions(Zero, Zero, Zero), Positions(Red, Zero, Blue), Positions(Blue, Zero, Red),
         Positions(Zero, Zero, Zero), Positions(Blue, Zero, Green)});
    // By sector, which of value, p, rising, falling (bytes 0 to 3) go to blue, green, red.
    // A hue can reach 384 (320 + 64 when b = g < r), which ToHsv takes as 0: sector 6 is
    // sector 0 again, and 384 and 0 leave the same remainder by 64.
    typename V::Vector sectorChannels =
        V::Table({Positions(1, 2, 0), Positions(1, 0, 3), Positions(2, 0, 1), Positions(0, 3, 1),
                  Positions(0, 1, 2), Positions(3, 1, 0), Positions(1, 2, 0), 0});
};

// The sector tests of ToHsv come down to three comparisons, b < r, b < g and r < g, taken
// as the bits 4, 2 and 1 of a case number; the lanes hold them negated, and the tables
// are laid out by that negated number modulo 8. Where b >= r, b >= g and r >= g, ToHsv
// tells r > g (hue 256 + 64 (r - g) / (b - g)) from r = g (192 + 64 (b - g) / (b - r)),
// but with r = g both are 256, so the first serves both. The hue's rise is the
// difference of two channels: a byte shuffle puts them in the two 16-bit halves, and a
// multiply-add takes one from the other.
template <typename V>
[[gnu::always_inline]] inline typename V::Vector Boosted(typename V::Vector quads,
                                                         const SaturationTables<V>& tables) {
    using Vector = typename V::Vector;
    const Vector byteMask = V::Broadcast32(0xFF);
    const Vector one = V::Broadcast32(1);
    const Vector full = V::Broadcast32(255);
    const Vector b = V::And(quads, byteMask);
    const Vector g = V::And(V::template ShiftRightLogical32<8>(quads), byteMask);
    const Vector r = V::template ShiftRightLogical32<16>(quads);
    const Vector value = V::Max32(V::Max32(r, g), b);
    const Vector chroma = V::Subtract32(value, V::Min32(V::Min32(r, g), b));

    // Minus the case number: each comparison that holds takes its bit off.
    const Vector negatedCase = V::Add32(V::Add32(V::WhereGreater32(r, b, V::Broadcast32(-4)),
                                                 V::WhereGreater32(g, b, V::Broadcast32(-2))),
                                        V::WhereGreater32(g, r, V::Broadcast32(-1)));
    const Vector rise =
        V::MultiplyAdd16(V::Shuffle8(quads, LaneShuffle<V>(tables.riseChannels, negatedCase)),
                         V::Broadcast32(static_cast<int32_t>(0xFFFF0001)));

    // Greys divide 0 by 1: their hue does not matter, as their saturation stays 0.
    const Vector hue =
        V::Add32(V::Entry(tables.hueBase, negatedCase),
                 V::Quotient(V::template ShiftLeft32<6>(rise), V::Max32(chroma, one)));
    const Vector saturation = V::Quotient(V::MultiplyLow16(chroma, full), V::Max32(value, one));
    const Vector boosted = V::ZeroWhereZero(
        chroma, V::Subtract32(full, DivideBy100<V>(V::MultiplyLow16(V::Subtract32(full, saturation),
                                                                    V::Broadcast32(95)))));

    const Vector p = DivideBy255<V>(V::MultiplyLow16(V::Subtract32(full, boosted), value));
    const Vector t = V::template ShiftRightLogical32<6>(
        V::MultiplyLow16(V::Subtract32(value, p), V::And(hue, V::Broadcast32(63))));
    const Vector rising = V::Add32(p, t);
    const Vector falling = V::Subtract32(value, t);
    const Vector candidates =
        V::Or(V::Or(value, V::template ShiftLeft32<8>(p)),
              V::Or(V::template ShiftLeft32<16>(rising), V::template ShiftLeft32<24>(falling)));
    const Vector sector = V::template ShiftRightLogical32<6>(hue);
    return V::Shuffle8(candidates, LaneShuffle<V>(tables.sectorChannels, sector));
}

// Each vector of pixels is loaded before the one ahead of it is stored: destination may
// be source, and a load that overlaps the span of a pending masked or partial store
// waits until that store has left.
template <typename V>
void VectorBoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels) {
    const SaturationTables<V> tables;
    size_t i = 0;
    if (pixels >= V::Lanes) {
        typename V::Vector quads = V::LoadQuads(source);
        for (; i + 2 * V::Lanes <= pixels; i += V::Lanes) {
            const typename V::Vector next = V::LoadQuads(source + 3 * (i + V::Lanes));
            V::StoreQuads(Boosted<V>(quads, tables), destination + 3 * i);
            quads = next;
        }
        V::StoreQuads(Boosted<V>(quads, tables), destination + 3 * i);
        i += V::Lanes;
    }
    plain::BoostSaturation(source + 3 * i, destination + 3 * i, pixels - i);
}

}  // namespace
}  // namespace torv
