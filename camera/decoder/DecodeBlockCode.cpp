/*
 * Decodes one block's code into its coefficients, a code at a time, by a two-bit tag. The marker's
 * bits 4 and 5 give the first code's tag, and the top two bits of each code's first byte give the
 * tag of the code after it. DecodeBlockCode first copies a short code into a zeroed padded buffer.
 * DecodePaddedBlockCodeInto points the core at the first 64 entries of a code area.
 */
#include <algorithm>
#include <array>

#include "DecoderContext.h"
#include "StreamFormat.h"

namespace vindel {

int32_t DecodeBlockCode(std::span<int16_t, 64> coefficients, std::span<const uint8_t> code,
                        const DecoderContext& context) {
    std::array<uint8_t, 1 + StreamPadding> padded{};
    std::copy_n(code.begin(), std::min(code.size(), padded.size()), padded.begin());
    return DecodePaddedBlockCode(coefficients, padded.data(), context);
}

int32_t DecodePaddedBlockCodeInto(CodeArea& area, const uint8_t* code,
                                  const DecoderContext& context) {
    return DecodePaddedBlockCode(CoefficientsOf(area), code, context);
}

int32_t DecodePaddedBlockCode(std::span<int16_t, 64> coefficients, const uint8_t* code,
                              const DecoderContext& context) {
    const int32_t size = static_cast<int32_t>(coefficients.size());
    int tag = (code[0] >> 4) & 3;
    int32_t i = 1;
    int32_t p = 0;
    // Stops at a 0 byte, once the position passes 63, or at LongestBlockCode, and i is then the
    // byte where it stopped.
    while (code[i] != 0 && p < size && i < LongestBlockCode) {
        const uint8_t c = code[i];
        switch (tag) {
            case PositionCode:
                p = c & 0x3F;
                i += 1;
                break;
            case PairCode:
                coefficients[p] = context.pairHighTable[c];
                // A pair at the last position has nowhere to put its second value.
                if (p + 1 < size) coefficients[p + 1] = context.pairLowTable[c];
                // From p = 63 this gives 65, which ends the loop.
                p += 2;
                i += 1;
                break;
            case ShortCode:
                coefficients[p++] = context.shortLevelTable[c];
                i += 1;
                break;
            case LongCode:
                coefficients[p++] = LongValue(c, code[i + 1]);
                i += 2;
                break;
        }
        tag = c >> 6;
    }
    return i;
}

}  // namespace vindel
