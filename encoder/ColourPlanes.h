// The frame as the three sample planes the camera's decoder turns back into colour.
#pragma once

#include <vector>

#include "Picture.h"

namespace torv {

// Float samples in 16..240: Y at 640 x 480, Cb and Cr at 320 x 240 (each the mean of
// the 2 x 2 pixels it covers). Rows top first, unmirrored.
struct ColourPlanes {
    std::vector<float> luma;
    std::vector<float> blueDifference;
    std::vector<float> redDifference;
};

// Inverts the decoder's colour conversion (its luma factors differ per channel, so
// the matrix is inverted as it stands rather than taken from a textbook).
// frame must be 640 x 480.
ColourPlanes SplitIntoPlanes(const Picture& frame);

}  // namespace torv
