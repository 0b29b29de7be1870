// Feeds arbitrary received bytes to the decoder; the sanitizers watch every read and
// write it makes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > vindel::MaxPictureSize) return -1;  // never sent by a camera
    static std::vector<uint8_t> output(vindel::DecodedPictureSize);
    vindel::DecodePicture(data, static_cast<int32_t>(size), output.data());
    return 0;
}
