// Device discovery and the driver transport: how the library finds the camera, opens
// its control device and data pipe, and talks to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DriverProtocol.h"
#include "RuntimeDirectory.h"

namespace vindel {

using Handle = int;
constexpr Handle InvalidHandle = -1;

// Room for a device path with "/PIPE00" behind it and the terminating NUL.
constexpr int DevicePathSize = 256;
extern char devicePath[DevicePathSize];

// The runtime directory of the command under way: the registry is reached through it.
using Runtime = torv::RuntimeDirectoryHandle;

// The platform beneath the camera logic. Production speaks the driver's socket
// protocol; tests install an in-process substitute.
struct Driver {
    // The members of the camera's interface class, in enumeration order.
    std::vector<std::string> (*listMembers)(Runtime& runtime);
    // Opens a device path: a member (its control device) or member + "/" + pipe name.
    Handle (*open)(Runtime& runtime, const char* path);
    // One control request; buffer holds the request on entry and the reply on success.
    bool (*control)(Handle handle, uint32_t code, uint8_t* buffer, uint32_t inputLength,
                    uint32_t outputLength);
    // One read from a data pipe; the number of bytes that arrived.
    uint32_t (*read)(Handle handle, uint8_t* buffer, uint32_t length);
    void (*close)(Handle handle);
};

const Driver& SocketDriver();
// How long the socket driver waits for a whole reply (30 s; tests shorten it).
void SetSocketReplyTimeout(int milliseconds);
const Driver& CurrentDriver();
// Replaces the driver for every later command (tests); returns the previous one.
const Driver& UseDriver(const Driver& driver);

Handle OpenCamera(Runtime& runtime);
bool FindCameraPath(Runtime& runtime);
Handle OpenDataPipe(Runtime& runtime, const char* name);

// Sends a RequestBlock request with byte 0 = argument until the camera stops
// answering busy. False when a call fails; otherwise block holds the last reply.
bool PollRequest(Handle camera, uint32_t code, uint8_t argument, RequestBlock& block);

bool IsCameraPresent(Runtime& runtime);
int32_t GetPictureCount(Runtime& runtime);
bool TakePicture(Runtime& runtime);

}  // namespace vindel
