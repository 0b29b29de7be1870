/*
 * Turns the three decoded planes into blue-green-red pixels in the caller's buffer. Each plane's
 * terms come from a 256-entry table built at compile time, so a pixel costs three lookups, a few
 * additions and three clamps. Each chroma sample serves a 2 x 2 square of luma samples.
 */
#include <algorithm>
#include <array>

#include "ColourFactors.h"
#include "DecoderContext.h"

namespace vindel {
namespace {

// K x d / 256, truncated towards zero on its own before the terms are added.
constexpr int Term(int k, int difference) { return k * difference / 256; }

struct Terms {
    int blue = 0;
    int green = 0;
    int red = 0;
};

// Every term depends on one sample alone, so each plane gets a table of 256.
template <int Blue, int Green, int Red, int Offset>
constexpr std::array<Terms, 256> TermTable() {
    std::array<Terms, 256> table{};
    for (int sample = 0; sample < 256; ++sample)
        table[sample] = {Term(Blue, sample - Offset), Term(Green, sample - Offset),
                         Term(Red, sample - Offset)};
    return table;
}

constexpr auto LumaTerms = TermTable<LumaBlueFactor, LumaGreenFactor, LumaRedFactor, LumaOffset>();
// Negative products also truncate towards zero: sample 0 gives 519 x -128 / 256 = -259, not -260.
constexpr auto BlueDifferenceTerms =
    TermTable<BlueDifferenceBlueFactor, BlueDifferenceGreenFactor, 0, ChromaOffset>();
constexpr auto RedDifferenceTerms =
    TermTable<0, RedDifferenceGreenFactor, RedDifferenceRedFactor, ChromaOffset>();

// Sums can leave the byte range: luma 255 with blue difference 255 gives 277 + 257 = 534, which is
// stored as 255.
uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

void ConvertColour(DecoderContext& context) {
    const uint8_t* luma = context.planes[LumaPlane].pixels.data();
    const uint8_t* blue = context.planes[BlueDifferencePlane].pixels.data();
    const uint8_t* red = context.planes[RedDifferencePlane].pixels.data();
    const int32_t chromaStride = context.width / 2;
    for (int32_t y = 0; y < context.height; ++y) {
        // The buffer holds the bottom row of the picture first.
        uint8_t* pixel =
            context.output + static_cast<size_t>(context.height - 1 - y) * context.outputStride;
        const uint8_t* lumaRow = luma + static_cast<size_t>(y) * context.width;
        // Rows y and y + 1 share a chroma row. At width 640, pixel (5, 3) reads chroma entry 1 x
        // 320 + 2 = 322.
        const size_t chromaRow = static_cast<size_t>(y / 2) * chromaStride;
        for (int32_t x = 0; x < context.width; ++x, pixel += 3) {
            const Terms& l = LumaTerms[lumaRow[x]];
            const Terms& b = BlueDifferenceTerms[blue[chromaRow + x / 2]];
            const Terms& r = RedDifferenceTerms[red[chromaRow + x / 2]];
            pixel[0] = Clamp(l.blue + b.blue);
            pixel[1] = Clamp(l.green + b.green + r.green);
            pixel[2] = Clamp(l.red + r.red);
        }
    }
}

}  // namespace vindel
