#include "AtomicFile.h"
#include "BitmapHeader.h"
#include "Decoder.h"
#include "Fetch.h"

namespace vindel {

bool WriteDecodedBitmap(const std::filesystem::path& path, const uint8_t* pixels,
                        std::string* error, torv::SpecialOutput special) {
    // The decoder's output is already a bottom-up pixel array with 4-byte aligned rows.
    static_assert(torv::BitmapRowSize(PictureWidth) == PictureWidth * 3);
    const auto header = torv::BitmapHeader(PictureWidth, PictureHeight);
    return torv::WriteFileAtomically(
        path, {torv::ByteSpan(header), torv::ByteSpan(pixels, DecodedPictureSize)}, error, special);
}

bool WriteTempBitmap(Runtime& runtime, const uint8_t* pixels) {
    // The hand-over file is always a regular file of its own: whatever else stands
    // under its name is replaced, never written through.
    return WriteDecodedBitmap(torv::PathThrough(runtime.fd(), torv::TempBitmapName), pixels,
                              nullptr, torv::SpecialOutput::Replace);
}

}  // namespace vindel
