// The camera driver as its clients see it: the socket protocol that stands for the
// driver's device files, its control codes and the request block of the polled
// requests. Shared by the library and the camera emulator.
#pragma once

#include <cstdint>

namespace vindel {

// Opening a device: OpenMagic, the endpoint name's length (u32) and the name ("" for
// the control device, "PIPE00" for the data pipe); the reply is one u32 status.
constexpr uint8_t OpenMagic[4] = {'T', 'R', 'V', '1'};
constexpr uint32_t OpenHeaderSize = 8;
constexpr uint32_t MaxEndpointName = 255;
constexpr char DataPipeName[] = "PIPE00";
constexpr uint32_t OpenStatusOpened = 0;
constexpr uint32_t OpenStatusUnknownEndpoint = 2;

// A control request: code, input length, output length (u32 each), then the input;
// the reply: succeeded (0 or 1), bytes returned (u32 each), then the output.
constexpr uint32_t ControlHeaderSize = 12;
// Largest input or output of one control request.
constexpr uint32_t MaxControlLength = 4096;
// A read request is the length (u32); the reply the count (u32), then the bytes.
// Largest read the data pipe serves in one request.
constexpr uint32_t MaxReadLength = 16u << 20;

// Every number on the wire and in the request block is little-endian, unaligned.
inline uint32_t GetLittleEndian32(const uint8_t* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

inline void PutLittleEndian32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Device type 0x22, functions 4 to 7, buffered, any access.
constexpr uint32_t IoctlPictureCount = 0x220010;
constexpr uint32_t IoctlPictureInfo = 0x220014;
constexpr uint32_t IoctlPictureTransfer = 0x220018;
constexpr uint32_t IoctlTakePicture = 0x22001C;

constexpr uint8_t StatusDone = 0;
constexpr uint8_t StatusBusy = 1;
constexpr uint8_t StatusNoPicture = 2;

// Byte 0: the argument on input, status on output; bytes 1-4: pictureSize; byte 5
// unused.
struct RequestBlock {
    uint8_t bytes[6] = {};

    uint8_t status() const { return bytes[0]; }
    uint32_t pictureSize() const { return GetLittleEndian32(&bytes[1]); }
};

}  // namespace vindel
