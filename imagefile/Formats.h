// The decoders and encoders behind ImageFile.h, working on bytes in memory. Their
// messages give the reason only; the callers prefix the path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Picture.h"

namespace torv::imagefile {

using Bytes = std::span<const uint8_t>;

// True when a picture of width x height may be created; otherwise sets *why.
bool AcceptableSize(long long width, long long height, std::string* why);
// The same for a picture to be written, whose bytes must also match its size.
bool WritablePicture(const Picture& picture, std::string* why);

std::optional<Picture> DecodeBmp(Bytes file, std::string* why);
std::optional<Picture> DecodePpm(Bytes file, std::string* why);
std::optional<Picture> DecodePng(Bytes file, std::string* why);
std::optional<Picture> DecodeJpeg(Bytes file, std::string* why);

}  // namespace torv::imagefile
