// The decoder of the camera's compressed pictures.
#pragma once

#include <cstdint>

#include "StreamFormat.h"

namespace vindel {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;
constexpr int DecodedPictureSize = PictureWidth * PictureHeight * 3;

// Decodes length bytes of a received picture into output (DecodedPictureSize bytes,
// bottom row first, blue-green-red). 1 when output holds the picture; 0 when the
// stream is not a complete picture or memory runs out, and output is then untouched.
int16_t DecodePicture(const uint8_t* compressed, int32_t length, uint8_t* output);

}  // namespace vindel
