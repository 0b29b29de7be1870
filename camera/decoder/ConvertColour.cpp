#include <algorithm>

#include "DecoderContext.h"

namespace vindel {
namespace {

// K x d / 256, truncated towards zero on its own before the terms are added.
int Term(int k, int difference) { return k * difference / 256; }

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

void ConvertColour(DecoderContext& context) {
    const PlaneBuffer& luma = context.planes[LumaPlane];
    const PlaneBuffer& blue = context.planes[BlueDifferencePlane];
    const PlaneBuffer& red = context.planes[RedDifferencePlane];
    const int32_t chromaStride = context.width / 2;
    for (int32_t y = 0; y < context.height; ++y) {
        // The buffer holds the bottom row of the picture first.
        uint8_t* row = context.output + static_cast<size_t>(context.height - 1 - y) *
                                            context.outputStride;
        for (int32_t x = 0; x < context.width; ++x) {
            const int32_t chroma = (y / 2) * chromaStride + x / 2;
            const int yd = luma.pixels[y * context.width + x] - 16;
            const int bd = blue.pixels[chroma] - 128;
            const int rd = red.pixels[chroma] - 128;
            uint8_t* pixel = row + 3 * x;
            pixel[0] = Clamp(Term(297, yd) + Term(519, bd));
            pixel[1] = Clamp(Term(300, yd) + Term(-100, bd) + Term(-207, rd));
            pixel[2] = Clamp(Term(299, yd) + Term(411, rd));
        }
    }
}

}  // namespace vindel
