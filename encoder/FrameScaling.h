// Bringing a picture of any size to the camera's 640 x 480 frame.
#pragma once

#include <utility>
#include <vector>

#include "Picture.h"

namespace torv {

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;

// Cuts the largest centred 4:3 area out of the picture (fractions of a pixel
// included, so even a 1 x 1 picture has one) and resamples it to 640 x 480 with a
// box filter: every output pixel is the area-weighted mean of the input it covers.
Picture ScaleToFrame(const Picture& picture);

// The same from the picture's rows, taken one at a time in any order, each once, so that
// a picture of any size costs no more memory than the frame.
class FrameScaler {
  public:
    FrameScaler(int width, int height);
    // Row y of the picture: width * 3 bytes.
    void AddRow(int y, const uint8_t* row);
    Picture Frame() const;

  private:
    struct Tap {
        int source;
        float weight;
    };
    std::vector<std::vector<Tap>> columns_;
    // For each input row, the output rows it falls in and its share of them.
    std::vector<std::vector<std::pair<int, float>>> usesOfRow_;
    std::vector<float> sums_;
    std::vector<float> narrowed_;
};

}  // namespace torv
