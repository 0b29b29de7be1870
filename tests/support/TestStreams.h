// Small, complete camera picture streams for tests that need a picture but not a
// particular one.
#pragma once

#include <cstdint>
#include <vector>

#include "StreamFormat.h"

namespace torv::testing {

// Every block carries the same DC value, as a one-byte short code.
inline std::vector<uint8_t> UniformStream(uint8_t dc) {
    constexpr uint8_t ShortCodeFirst = vindel::FirstBlockMarker | vindel::ShortCode << 4;
    std::vector<uint8_t> stream = {0, vindel::StartMarker, 7, 7, 7};
    for (int macroblock = 0; macroblock < 1200; ++macroblock) {
        stream.insert(stream.end(), {0, vindel::FirstMacroblockMarker, 9});
        for (int block = 0; block < 6; ++block)
            stream.insert(stream.end(), {0, ShortCodeFirst, dc});
    }
    stream.insert(stream.end(), {0, 0, vindel::EndMarker});
    return stream;
}

}  // namespace torv::testing
