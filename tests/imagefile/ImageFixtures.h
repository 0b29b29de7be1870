// Picture files built in memory for the reader's tests, in layouts that the writers of
// this project never produce.
#pragma once

#include <cstdint>
#include <vector>

#include "Picture.h"

namespace torv::testing {

using Bytes = std::vector<uint8_t>;

// A picture whose bytes differ from their neighbours, so that a swapped channel, row or
// column shows.
Picture Pattern(int width, int height);
// A smooth picture that survives JPEG compression with small errors.
Picture Gradient(int width, int height);

Bytes BmpFile(const Picture& picture, int bitsPerPixel, bool topDown);
Bytes PpmFile(const Picture& picture);

enum class PngKind { Rgb, Gray, RgbAlpha, Palette, Interlaced };
// For Gray and Palette the picture must be grey or have at most 256 colours.
Bytes PngFile(const Picture& picture, PngKind kind);
// Sets the width in the header of a PNG file and fixes the header's checksum.
void SetPngWidth(Bytes& png, uint32_t width);

enum class JpegKind { Colour, Gray, Cmyk };
Bytes JpegFile(const Picture& picture, JpegKind kind);
// Sets the width in the frame header of a JPEG file.
void SetJpegWidth(Bytes& jpeg, uint16_t width);

}  // namespace torv::testing
