// The framing of the camera's compressed stream: zero runs, each followed by a
// marker, and the code bytes of the blocks, none of them 0.
#pragma once

#include <cstdint>
#include <vector>

#include "BlockCode.h"

namespace torv {

class StreamWriter {
  public:
    // Starts with the start marker and its three data bytes.
    StreamWriter();

    void BeginMacroblock();
    void CodedBlock(const BlockCode& code);
    // A block whose samples are those of the block just before, in stream order.
    void RepeatedBlock();
    // Appends the end marker and hands over the stream.
    std::vector<uint8_t> Finish();

  private:
    // The run length carries no meaning; it varies as a camera's would.
    void ZeroRun();

    std::vector<uint8_t> bytes_;
    unsigned markerCount_ = 0;
};

}  // namespace torv
