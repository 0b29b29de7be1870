// The frame as the sample planes the camera's decoder turns back into colour.
#pragma once

#include <span>
#include <vector>

#include "Picture.h"

namespace torv {

// Float samples in 16..240 at 320 x 240, rows top first, unmirrored: each the mean of
// the 2 x 2 pixels it covers.
struct ChromaPlanes {
    std::vector<float> blueDifference;
    std::vector<float> redDifference;
};

// Inverts the decoder's colour conversion (its luma factors differ per channel, so the
// matrix is inverted as it stands rather than taken from a textbook). frame must be
// 640 x 480.
ChromaPlanes ChromaTargets(const Picture& frame);

// The 640 x 480 Y samples (16..240, float) that bring each pixel closest to the frame
// given the Cb and Cr samples (320 x 240) the decoder will actually combine them with,
// so that luma makes up for what chroma lost to subsampling and quantisation.
std::vector<float> LumaTargets(const Picture& frame, std::span<const uint8_t> blueDifference,
                               std::span<const uint8_t> redDifference);

}  // namespace torv
