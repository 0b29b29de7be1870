// The block code decoder of the vector sets. The plain decoder branches on every code's
// tag, which the processor cannot foresee; here a code's rule is looked up by its tag
// and first byte, and every code takes one path. Eight bytes of the code sit in a
// register, so that the next code's place is known without waiting for a load.
//
// The zero byte that ends a block is the only test made per code. A position past the
// block ends it too, but the rules then write behind the coefficients (see CodeRule),
// so that test is made once per four codes, and a group that ran past the block is
// decoded again code by code, as is the end of a code long enough to reach the block's
// last byte.
#include <cstring>

#include "DecoderKernelsX86.h"
#include "StreamFormat.h"

namespace vindel {
namespace {

constexpr uint32_t BlockSize = 64;
constexpr int CodesPerWindow = 4;  // at most two bytes each

struct CodeReader {
    const CodeRule* rules;
    int16_t* area;
    uint64_t window;  // the bytes from the current code's first byte on
    size_t i;         // the index of that byte
    size_t p;
    size_t tag;  // the current code's tag, times 64: the top bits of the code before

    void Load(const uint8_t* code) { std::memcpy(&window, code + i, sizeof window); }
    size_t Byte() const { return window & 0xFF; }

    [[gnu::always_inline]] void Step() {
        const size_t c = Byte();
        // tag is the CodeTag times 64, so this is rule 256 CodeTag + c.
        const CodeRule& rule = rules[4 * tag + c];
        auto first = static_cast<int16_t>(rule.first);
        // The next code's place follows from the tag alone, which is known one code
        // ahead, so that the next load need not wait for this code's rule.
        if (tag == 64 * LongCode) {
            first = static_cast<int16_t>(first + ((window >> 8) & 0x7F));
            i += 2;
            window >>= 16;
        } else {
            i += 1;
            window >>= 8;
        }
        area[p + rule.firstOffset] = first;
        area[p + rule.secondIndex] = rule.second;
        p = (p & rule.keep) + rule.advance;
        tag = c & 0xC0;
    }
};

}  // namespace

int32_t DecodeBlockCodeWindowed(CodeArea& area, const uint8_t* code,
                                const DecoderContext& context) {
    CodeReader reader = {context.codeRules.data(), area.data(), 0, 1, 0, (code[0] & 0x30u) << 2};
    CodeReader groupStart = reader;
    for (;;) {
        reader.Load(code);
        // A group starting at i reads no further than byte i + 7.
        if (reader.p >= BlockSize || reader.i > LongestBlockCode - 2 * CodesPerWindow) break;
        groupStart = reader;
        for (int k = 0; k < CodesPerWindow; ++k) {
            if (reader.Byte() == 0) {
                if (reader.p < BlockSize) return static_cast<int32_t>(reader.i);
                break;
            }
            reader.Step();
        }
    }
    if (reader.p >= BlockSize) reader = groupStart;
    for (;;) {
        reader.Load(code);
        for (int k = 0; k < CodesPerWindow; ++k) {
            if (reader.Byte() == 0 || (reader.p | (reader.i >> 1)) >= BlockSize)
                return static_cast<int32_t>(reader.i);  // p < 64, i < 128
            reader.Step();
        }
    }
}

}  // namespace vindel
