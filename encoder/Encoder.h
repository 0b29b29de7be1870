// Encoding pictures into the camera's compressed format, as the camera itself sends
// them, so that the decoder and the camera emulator have real streams to work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Picture.h"
#include "StreamFormat.h"

namespace torv {

// The largest stream the camera sends for one picture.
constexpr size_t MaxStreamSize = vindel::MaxPictureSize;
// Every picture fits in this many bytes, at the coarsest (DC terms only).
constexpr size_t MinStreamLimit = 40000;

// Crops the picture to 4:3 around its centre, scales it to 640 x 480 (ScaleToFrame in
// FrameScaling.h) and encodes it in at most max(maxBytes, MinStreamLimit) bytes, as
// finely as fits. An empty picture gives an empty stream.
std::vector<uint8_t> EncodePicture(const Picture& picture, size_t maxBytes = MaxStreamSize);
// The same for a picture already cut and scaled to 640 x 480 (FrameScaler).
std::vector<uint8_t> EncodeFrame(const Picture& frame, size_t maxBytes = MaxStreamSize);

}  // namespace torv
