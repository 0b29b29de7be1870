// The block code decoder of the vector sets. The plain decoder branches on every code's
// tag, which the processor cannot foresee; here a code's rule is looked up by its tag
// and first byte, and every code takes one path. Eight bytes of the code sit in a
// register, so that the next code's place is known without waiting for a load; values
// that go nowhere are written to a sink.
#include <cstring>

#include "StreamFormat.h"
#include "X86Kernels.h"

namespace vindel {

int32_t DecodeBlockCodeWindowed(CoefficientBlock& coefficients, const uint8_t* code,
                                const DecoderContext& context) {
    constexpr uint32_t Size = 64;
    CoefficientBlock sink;
    int16_t* const targets[2] = {coefficients.data(), sink.data()};
    uint32_t tag = (code[0] >> 4) & 3;
    uint32_t i = 1;
    uint32_t p = 0;
    for (;;) {
        // Four codes take at most the eight bytes.
        uint64_t window;
        std::memcpy(&window, code + i, sizeof window);
        for (int k = 0; k < 4; ++k) {
            const uint32_t c = window & 0xFF;
            if (c == 0 || (p | (i >> 1)) >= Size)
                return static_cast<int32_t>(i);  // p < 64, i < 128
            const CodeRule& rule = context.codeRules[(tag << 8) | c];
            targets[rule.firstToSink][p] =
                static_cast<int16_t>(rule.first + ((window >> 8) & rule.secondByteMask));
            // A pair at the last position sends its second value to the sink too.
            const uint32_t q = p + 1;
            targets[rule.secondToSink | (q / Size)][q % Size] = rule.second;
            p = (p & rule.keep) + rule.advance;
            const uint32_t length = 1 + ((tag + 1) >> 2);  // 2 for a long code
            i += length;
            window >>= 8 * length;
            tag = c >> 6;
        }
    }
}

}  // namespace vindel
