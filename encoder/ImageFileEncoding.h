// Picture files in the camera's compressed format, for `torv encode` and the emulator's
// imported pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torv {

// An image file (BMP, PPM, PNG or JPEG) encoded as EncodePicture does. It is scaled to
// the frame as it is read, so a large picture costs little memory. Empty, with *error
// naming the file and the reason, when the file cannot be read as a picture.
std::optional<std::vector<uint8_t>> EncodeImageFile(const std::filesystem::path& file,
                                                    std::string* error);

}  // namespace torv
