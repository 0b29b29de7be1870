// Bringing a picture of any size to the camera's 640 x 480 frame.
#pragma once

#include "Picture.h"

namespace torv {

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;

// Cuts the largest centred 4:3 area out of the picture (fractions of a pixel
// included, so even a 1 x 1 picture has one) and resamples it to 640 x 480 with a
// box filter: every output pixel is the area-weighted mean of the input it covers.
Picture ScaleToFrame(const Picture& picture);

}  // namespace torv
