// The decoders and encoders behind ImageFile.h, working on bytes in memory. Their
// messages give the reason only; the callers prefix the path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ImageFile.h"
#include "Picture.h"

namespace torv::imagefile {

using Bytes = std::span<const uint8_t>;

// True when a picture of width x height may be created; otherwise sets *why.
bool AcceptableSize(long long width, long long height, std::string* why);
// The same for a picture to be written, whose bytes must also match its size.
bool WritablePicture(const Picture& picture, std::string* why);

// The most bytes of a file starting with head that its decoder can use, as its header
// declares them; empty, with *why set, when the header alone refuses the picture.
// HeaderBytes of the file (or all of it, when shorter) are enough to tell. PNG and
// JPEG pictures are compressed: their header bounds the picture, not the file.
constexpr size_t HeaderBytes = 4096;
std::optional<uint64_t> BmpBytesNeeded(Bytes head, std::string* why);
std::optional<uint64_t> PpmBytesNeeded(Bytes head, std::string* why);
std::optional<uint64_t> PngBytesNeeded(Bytes head, std::string* why);
std::optional<uint64_t> JpegBytesNeeded(Bytes head, std::string* why);

std::optional<Picture> DecodeBmp(Bytes file, std::string* why);
// Reads a 24-bit BMP whose rows need no fill bytes from fd (a regular file of fileSize
// bytes) straight into picture's rows, reusing its storage. False when the file is any
// other kind or holds less than its header promises: the caller then reads it whole.
bool ReadPlainBmpInto(int fd, uint64_t fileSize, Picture& picture);
std::optional<Picture> DecodePpm(Bytes file, std::string* why);
std::optional<Picture> DecodePng(Bytes file, std::string* why);
std::optional<Picture> DecodeJpeg(Bytes file, std::string* why);

// The APP1 payload ("Exif\0\0" and the tags) telling metadata and the picture's size;
// empty when it cannot be built.
std::vector<uint8_t> ExifBlock(const JpegMetadata& metadata, int width, int height);

}  // namespace torv::imagefile
