// The framing of a received stream, as the plain and the vector kernels share it: the
// loop over runs of data bytes and markers, what happens at a marker byte, and how the
// framed stream is closed.
#pragma once

#include <cstring>

#include "DecoderContext.h"
#include "StreamFormat.h"

namespace vindel {
// Internal linkage: each kernel source has its own copy, compiled for its instruction set,
// which the plain loop never calls.
namespace {

class Framer {
  public:
    explicit Framer(DecoderContext& context)
        : context_(context),
          bytes_(context.streamBuffer.data()),
          capacity_(static_cast<int32_t>(StreamCapacity(context))) {}

    // The framed stream never outgrows its buffer, whatever length the caller claims;
    // bytes beyond it are dropped (a camera picture is far smaller).
    void Append(uint8_t byte) {
        if (length_ < capacity_) bytes_[length_++] = byte;
    }
    uint8_t* End() { return bytes_ + length_; }
    void Advance(int32_t count) { length_ += count; }
    bool Started() const { return started_; }
    // Markers that a vector loop has appended itself.
    void Count(const MarkerCounts& counts) {
        counts_.macroblockMarkers += counts.macroblockMarkers;
        counts_.blockMarkers += counts.blockMarkers;
    }

    // Acts on the marker byte at compressed[k]; false when it ends the stream.
    bool Marker(const uint8_t* compressed, int32_t k) {
        const uint8_t marker = compressed[k];
        if (marker == EscapeMarker) {
            // A byte before the first received one counts as 0.
            if (k < EscapeLookBack || compressed[k - EscapeLookBack] == 0) Append(0);
        } else if (marker >= FirstMacroblockMarker) {
            AppendMarker(marker);
            ++(marker >= FirstBlockMarker ? counts_.blockMarkers : counts_.macroblockMarkers);
        } else if (!started_) {
            started_ = true;
            length_ = 0;
            AppendMarker(marker);
        } else {
            return false;  // end marker
        }
        return true;
    }

    // The framing loop, from k on, where the byte before k is not 0: each run of data
    // bytes goes through appendRun(k), which appends them and returns the index where the
    // run ends, each marker through Marker. Returns length once the stream is framed, or
    // the index k of a marker after which pauseAfter(k) holds, for a faster loop to go on
    // from k + 1.
    template <typename AppendRun, typename PauseAfter>
    int32_t Frame(const uint8_t* compressed, int32_t k, int32_t length, AppendRun appendRun,
                  PauseAfter pauseAfter) {
        for (; k < length; ++k) {
            k = appendRun(k);
            while (k < length && compressed[k] == 0) ++k;
            if (k == length || !Marker(compressed, k)) return length;
            if (pauseAfter(k)) return k;
        }
        return length;
    }

    // The same to the stream's end, a byte at a time.
    void Frame(const uint8_t* compressed, int32_t k, int32_t length) {
        Frame(
            compressed, k, length, [&](int32_t i) { return AppendBytes(compressed, i, length); },
            [](int32_t) { return false; });
    }

    // Appends the data bytes from k on; returns the index of the 0 (or length) after them.
    int32_t AppendBytes(const uint8_t* compressed, int32_t k, int32_t length) {
        for (; k < length && compressed[k] != 0; ++k) Append(compressed[k]);
        return k;
    }

    // Closes the framed stream with a 0 and the padding of zeros after it.
    MarkerCounts Finish() {
        Append(0);
        context_.streamLength = length_;
        std::memset(bytes_ + length_, 0, StreamPadding);
        return counts_;
    }

  private:
    void AppendMarker(uint8_t marker) {
        Append(0);
        Append(marker);
    }

    DecoderContext& context_;
    uint8_t* bytes_;
    int32_t capacity_;
    int32_t length_ = 0;
    bool started_ = false;
    MarkerCounts counts_;
};

}  // namespace
}  // namespace vindel
