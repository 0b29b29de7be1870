// The code of one block: 64 coefficient levels as the shortest chain of position,
// pair, short and long codes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace torv {

using Levels = std::array<int16_t, 64>;

// The longest level a code can carry: 12-bit two's complement.
constexpr int MinLevel = -2048;
constexpr int MaxLevel = 2047;
// Code bytes after a block marker that the decoder reads in full.
constexpr int MaxBlockCodeBytes = 127;

struct BlockCode {
    uint8_t firstTag = 0;        // kind of the first code, carried by the block marker
    std::vector<uint8_t> bytes;  // never 0: the free bits are set where a code could be 0
};

// Levels must lie in MinLevel..MaxLevel. Zero levels are skipped by position codes or
// ride along in pairs, whichever is shorter.
BlockCode EncodeBlockCode(const Levels& levels);

// The number of bytes EncodeBlockCode produces, without producing them.
int BlockCodeLength(const Levels& levels);

}  // namespace torv
