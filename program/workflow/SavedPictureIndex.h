// The file in which `torv save-all --new` remembers the pictures it saved under a base
// directory. The camera names no picture and deletes none, so a picture is known by
// the SHA-256 of its decoded pixels. The file is text:
//
//   torv saved pictures 1
//   <64 lowercase hex digits: one picture>      (one line per picture, oldest first)
//   end <64 lowercase hex digits: SHA-256 of every byte above this line>
//
// Anything else, a changed byte or a missing end line included, makes it damaged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Picture.h"
#include "Sha256.h"

namespace torv {

inline constexpr char SavedPictureIndexName[] = ".torv-saved-pictures";
// About 258,000 pictures; a longer file is not read.
inline constexpr size_t MaxSavedPictureIndexBytes = 16 << 20;

using PictureDigest = Sha256Digest;

// Over the width, the height and the pixel bytes, so equal pixels of another shape
// never match.
PictureDigest DigestOf(const Picture& picture);

std::string FormatSavedPictureIndex(const std::vector<PictureDigest>& digests);
// The digests in file order; no value when the text is damaged, and *why says how.
std::optional<std::vector<PictureDigest>> ParseSavedPictureIndex(std::string_view text,
                                                                 std::string* why);

}  // namespace torv
