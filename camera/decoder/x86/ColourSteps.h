// The colour conversion of the vector sets, written once. Ops is one instruction set's
// operations (x86/VectorOps*.h) with the kernel's own: how many pixels of a row a step
// takes (Ops::Step), and how the packed blue, green and red bytes of a step go out as
// blue-green-red pixels. Luma is split into even and odd pixels rather than widened by
// unpacks: both halves then take the chroma terms as they come, one per pair of pixels,
// and each set's interleave puts the pixels back in order. Each set's source instantiates
// it, compiled for that set.
#pragma once

#include "ColourFactors.h"
#include "DecoderContext.h"

namespace vindel {
namespace {

template <typename Ops>
struct ColourSteps {
    using Lanes = typename Ops::Vector;

    struct ChromaTerms {
        Lanes blue, green, red;
    };

    // A chroma term from the magnitude |d| << 2, given d: the quotient, with the sign
    // of K d.
    static Lanes ChromaTerm(Lanes magnitude, Lanes difference, int factor) {
        const int size = factor < 0 ? -factor : factor;
        const Lanes quotient = Ops::MultiplyHighUnsigned16(magnitude, Ops::Broadcast16(size << 6));
        return Ops::WithSignOfProduct(quotient, difference, factor < 0);
    }

    // Step / 2 chroma samples less the offset.
    static Lanes ChromaDifference(const uint8_t* samples) {
        return Ops::Subtract16(Ops::WidenHalfStep(samples), Ops::Broadcast16(ChromaOffset));
    }

    // Step / 2 chroma samples of each plane, as terms for the Step pixels they cover:
    // word w serves the even and the odd pixel of luma word w.
    static ChromaTerms ChromaTermsOf(const uint8_t* blueDifference, const uint8_t* redDifference) {
        const Lanes b = ChromaDifference(blueDifference), r = ChromaDifference(redDifference);
        const Lanes bMagnitude = Ops::template ShiftLeft16<2>(Ops::Abs16(b));
        const Lanes rMagnitude = Ops::template ShiftLeft16<2>(Ops::Abs16(r));
        return {ChromaTerm(bMagnitude, b, BlueDifferenceBlueFactor),
                Ops::Add16(ChromaTerm(bMagnitude, b, BlueDifferenceGreenFactor),
                           ChromaTerm(rMagnitude, r, RedDifferenceGreenFactor)),
                ChromaTerm(rMagnitude, r, RedDifferenceRedFactor)};
    }

    // Step pixels of one row: 3 Step bytes at out. A luma term is the high half of
    // (y' << 7) x 2K, which rounds down, less the sign mask, which truncates for y' < 0.
    // Decoded luma never lies below the offset, as stored samples start at 16, so that
    // correction is made only where a sample needs it.
    template <bool BelowOffset>
    static void Convert(Lanes bytes, const ChromaTerms& chroma, uint8_t* out) {
        Lanes blue[2], green[2], red[2];
        const Lanes halves[2] = {Ops::And(bytes, Ops::Broadcast16(0xFF)),
                                 Ops::template ShiftRightLogical16<8>(bytes)};
        for (int half = 0; half < 2; ++half) {
            const Lanes difference = Ops::Subtract16(halves[half], Ops::Broadcast16(LumaOffset));
            const Lanes scaled = Ops::template ShiftLeft16<7>(difference);
            const Lanes negative =
                BelowOffset ? Ops::template ShiftRightArithmetic16<15>(difference) : Ops::Zero();
            const auto term = [&](int factor) {
                const Lanes product = Ops::MultiplyHigh16(scaled, Ops::Broadcast16(2 * factor));
                return BelowOffset ? Ops::Subtract16(product, negative) : product;
            };
            blue[half] = Ops::Add16(term(LumaBlueFactor), chroma.blue);
            green[half] = Ops::Add16(term(LumaGreenFactor), chroma.green);
            red[half] = Ops::Add16(term(LumaRedFactor), chroma.red);
        }
        Ops::StoreInterleaved(Ops::PackUnsignedSaturate16(blue[0], blue[1]),
                              Ops::PackUnsignedSaturate16(green[0], green[1]),
                              Ops::PackUnsignedSaturate16(red[0], red[1]), out);
    }

    // Two rows a round, their chroma terms computed once.
    static void ConvertColour(DecoderContext& context) {
        const uint8_t* luma = context.planes[LumaPlane].pixels.data();
        const uint8_t* blue = context.planes[BlueDifferencePlane].pixels.data();
        const uint8_t* red = context.planes[RedDifferencePlane].pixels.data();
        const int32_t width = context.width;
        const size_t stride = static_cast<size_t>(context.outputStride);
        for (int32_t y = 0; y < context.height; y += 2) {
            const size_t chromaRow = static_cast<size_t>(y / 2) * (width / 2);
            const uint8_t* rows[2] = {luma + static_cast<size_t>(y) * width,
                                      luma + static_cast<size_t>(y + 1) * width};
            // The buffer holds the bottom row of the picture first.
            uint8_t* out[2] = {context.output + (context.height - 1 - y) * stride,
                               context.output + (context.height - 2 - y) * stride};
            for (int32_t x = 0; x < width; x += Ops::Step) {
                const ChromaTerms chroma =
                    ChromaTermsOf(blue + chromaRow + x / 2, red + chromaRow + x / 2);
                for (int i = 0; i < 2; ++i) {
                    const Lanes bytes = Ops::Load(rows[i] + x);
                    if (Ops::AnyBelowLumaOffset(bytes))
                        Convert<true>(bytes, chroma, out[i] + 3 * x);
                    else
                        Convert<false>(bytes, chroma, out[i] + 3 * x);
                }
            }
        }
    }
};

}  // namespace
}  // namespace vindel
