// The camera driver's control codes and the request block of the polled requests,
// shared by the library and the camera emulator.
#pragma once

#include <cstdint>

namespace vindel {

// Device type 0x22, functions 4 to 7, buffered, any access.
constexpr uint32_t IoctlPictureCount = 0x220010;
constexpr uint32_t IoctlPictureInfo = 0x220014;
constexpr uint32_t IoctlPictureTransfer = 0x220018;
constexpr uint32_t IoctlTakePicture = 0x22001C;

constexpr uint8_t StatusDone = 0;
constexpr uint8_t StatusBusy = 1;
constexpr uint8_t StatusNoPicture = 2;

// Byte 0: the argument on input, status on output; bytes 1-4: pictureSize,
// little-endian and unaligned; byte 5 unused.
struct RequestBlock {
    uint8_t bytes[6] = {};

    uint8_t status() const { return bytes[0]; }
    uint32_t pictureSize() const {
        return bytes[1] | bytes[2] << 8 | bytes[3] << 16 | static_cast<uint32_t>(bytes[4]) << 24;
    }
};

}  // namespace vindel
