// The camera's picture stream format: the limits and marker values that the decoder,
// the encoder, the tests' stream builders and the fuzzer all speak.
#pragma once

#include <cstdint>

namespace vindel {

// The largest picture a camera sends, in bytes.
constexpr uint32_t MaxPictureSize = 307200;

// A zero run is followed by a marker byte; its value says what comes next. Any value of
// 1-63 starts the picture the first time and ends it the second; the encoder and the
// tests write these two.
constexpr uint8_t StartMarker = 1;
constexpr uint8_t EndMarker = 2;
constexpr uint8_t FirstMacroblockMarker = 64;  // 64-127 but the escape
constexpr uint8_t EscapeMarker = 96;           // a 0 byte, when the byte 8 places back is 0
constexpr int32_t EscapeLookBack = 8;
constexpr uint8_t FirstBlockMarker = 128;   // 128-191: a coded block; bits 5-4 the first tag
constexpr uint8_t FirstRepeatMarker = 192;  // 192-255: a repeat of the block before

// Every code's first byte announces in bits 7-6 the tag of the code after it; the block
// marker announces the first.
enum CodeTag { PositionCode, PairCode, ShortCode, LongCode };
// A block's code stops at its 128th byte at the latest (a long code may end one later).
constexpr int32_t LongestBlockCode = 128;

// A long code's value: five bits of its first byte, seven of its second, twelve-bit
// two's complement.
constexpr int16_t LongValue(uint8_t first, uint8_t second) {
    const int bits = ((first & 0x1F) << 7) | (second & 0x7F);
    return static_cast<int16_t>(bits >= 2048 ? bits - 4096 : bits);
}

// Decoded samples are the transform's results shifted by LevelShift and kept within
// StoredMinimum to StoredMaximum.
constexpr int LevelShift = 128;
constexpr int StoredMinimum = 16;
constexpr int StoredMaximum = 240;

}  // namespace vindel
