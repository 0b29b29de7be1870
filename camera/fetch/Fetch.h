// Fetching one stored picture from the camera and handing it over as a bitmap file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "AtomicFile.h"
#include "Transport.h"

namespace vindel {

// Fetches picture index (0 to 126), decodes it and writes <runtime>/chtemp.bmp.
bool FetchPicture(Runtime& runtime, int index);

// Writes a decoded 640 x 480 picture (the decoder's bottom-up output buffer) as
// <runtime>/chtemp.bmp, replacing the old file atomically.
bool WriteTempBitmap(Runtime& runtime, const uint8_t* pixels);

// The same bitmap file at any path; *error says why it failed.
bool WriteDecodedBitmap(const std::filesystem::path& path, const uint8_t* pixels,
                        std::string* error = nullptr,
                        torv::SpecialOutput special = torv::SpecialOutput::WriteThrough);

}  // namespace vindel
