// Small, complete camera picture streams for tests that need a picture but not a
// particular one.
#pragma once

#include <cstdint>
#include <vector>

namespace torv::testing {

// Every block carries the same DC value, as a one-byte short code.
inline std::vector<uint8_t> UniformStream(uint8_t dc) {
    std::vector<uint8_t> stream = {0, 1, 7, 7, 7};
    for (int macroblock = 0; macroblock < 1200; ++macroblock) {
        stream.insert(stream.end(), {0, 64, 9});
        for (int block = 0; block < 6; ++block) stream.insert(stream.end(), {0, 160, dc});
    }
    stream.insert(stream.end(), {0, 0, 1});
    return stream;
}

}  // namespace torv::testing
