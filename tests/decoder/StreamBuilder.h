// Builds received picture streams for the decoder's tests and fuzzing seeds: zero
// runs, markers, code bytes, and whole pictures of 1200 macroblocks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>
#include <vector>

#include "StreamFormat.h"

namespace torv::testing {

using vindel::EndMarker;
using vindel::StartMarker;
constexpr uint8_t MacroblockMarker = vindel::FirstMacroblockMarker + 1;
constexpr uint8_t RepeatMarker = vindel::FirstRepeatMarker;
constexpr int MacroblocksPerPicture = 1200;
constexpr int BlocksPerMacroblock = 6;

class StreamBuilder {
  public:
    StreamBuilder& Bytes(std::initializer_list<uint8_t> bytes) {
        data.insert(data.end(), bytes);
        return *this;
    }
    StreamBuilder& Bytes(std::span<const uint8_t> bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    StreamBuilder& Marker(uint8_t marker, int zeroRun = 1) {
        data.insert(data.end(), zeroRun, 0);
        data.push_back(marker);
        return *this;
    }
    // The start marker and the three data bytes that follow it.
    StreamBuilder& Start() { return Marker(StartMarker).Bytes({11, 22, 33}); }
    StreamBuilder& Macroblock() { return Marker(MacroblockMarker).Bytes({49}); }
    // A block marker and its code bytes.
    StreamBuilder& Block(std::span<const uint8_t> markerAndCode) {
        return Marker(markerAndCode[0]).Bytes(markerAndCode.subspan(1));
    }
    StreamBuilder& Repeat() { return Marker(RepeatMarker); }
    StreamBuilder& End() { return Marker(EndMarker); }

    std::vector<uint8_t> data;
};

// A whole picture whose every block has the same code (or is repeated when the code
// is just a repeat marker).
inline std::vector<uint8_t> UniformPicture(std::initializer_list<uint8_t> markerAndCode,
                                           int macroblocks = MacroblocksPerPicture) {
    const std::vector<uint8_t> code(markerAndCode);
    StreamBuilder stream;
    stream.Start();
    for (int m = 0; m < macroblocks; ++m) {
        stream.Macroblock();
        for (int b = 0; b < BlocksPerMacroblock; ++b) stream.Block(code);
    }
    return stream.End().data;
}

// A well-formed code of random position, pair, short and long codes; every code byte
// is non-zero and no value lands beyond position 63.
inline std::vector<uint8_t> RandomBlockCode(std::mt19937& random) {
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    std::vector<uint8_t> code = {0};
    int tag = below(4);
    code[0] = static_cast<uint8_t>(vindel::FirstBlockMarker | (tag << 4) | below(16));
    int p = 0;
    for (int codes = below(24); codes > 0 && p < 64; --codes) {
        const int next = below(4);
        switch (tag) {
            case vindel::PositionCode: {
                p = 1 + below(63);
                code.push_back(static_cast<uint8_t>((next << 6) | p));
                break;
            }
            case vindel::PairCode:
                code.push_back(static_cast<uint8_t>((next << 6) | (1 + below(63))));
                p += 2;
                break;
            case vindel::ShortCode:
                code.push_back(static_cast<uint8_t>((next << 6) | (1 + below(63))));
                p += 1;
                break;
            default: {  // long
                const int value = below(4096);
                code.push_back(static_cast<uint8_t>((next << 6) | 32 | (value >> 7)));
                code.push_back(static_cast<uint8_t>(128 | (value & 127)));
                p += 1;
                break;
            }
        }
        tag = next;
    }
    return code;
}

// A whole picture of random coded blocks and a few repeated ones, the same for the
// same seed.
inline std::vector<uint8_t> VariedPicture(uint32_t seed) {
    std::mt19937 random(seed);
    StreamBuilder stream;
    stream.Start();
    for (int m = 0; m < MacroblocksPerPicture; ++m) {
        stream.Macroblock();
        for (int b = 0; b < BlocksPerMacroblock; ++b) {
            if (random() % 8 == 0)
                stream.Repeat();
            else
                stream.Block(RandomBlockCode(random));
        }
    }
    return stream.End().data;
}

}  // namespace torv::testing
