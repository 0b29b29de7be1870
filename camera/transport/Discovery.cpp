// Finding the camera: the first member of its interface class that opens.
#include <cstdio>
#include <cstring>

#include "Transport.h"

namespace vindel {

char devicePath[DevicePathSize];

namespace {

const char PipeSeparator[] = "/";
// A member whose path leaves no room for the data pipe's name cannot serve a fetch, so
// it is treated as a member that does not open.

const Driver* currentDriver = nullptr;

// The member the first discovery opened while this library is loaded (empty before).
// A run keeps to it: when it is gone the camera is absent, and another member that
// stands in its place is never taken for it in the middle of a run.
char chosenCamera[DevicePathSize];

bool FitsDevicePath(const std::string& path) {
    return path.size() + std::strlen(PipeSeparator) + std::strlen(DataPipeName) <
           static_cast<size_t>(DevicePathSize);
}

Handle OpenInterfaceMember(Runtime& runtime, const std::string& path) {
    std::printf("Attempting to open %s\n", path.c_str());
    Handle handle = InvalidHandle;
    if (FitsDevicePath(path)) {
        std::memcpy(devicePath, path.c_str(), path.size() + 1);
        handle = CurrentDriver().open(runtime, devicePath);
    }
    if (handle == InvalidHandle) std::printf("FAILED to open %s\n", path.c_str());
    return handle;
}

}  // namespace

const Driver& CurrentDriver() { return currentDriver != nullptr ? *currentDriver : SocketDriver(); }

const Driver& UseDriver(const Driver& driver) {
    const Driver& previous = CurrentDriver();
    currentDriver = &driver;
    chosenCamera[0] = '\0';  // another platform: its members are new
    return previous;
}

Handle OpenCamera(Runtime& runtime) {
    const bool chosen = chosenCamera[0] != '\0';
    for (const std::string& member : CurrentDriver().listMembers(runtime)) {
        if (chosen && member != chosenCamera) continue;
        Handle handle = OpenInterfaceMember(runtime, member);
        if (handle != InvalidHandle) {
            std::memcpy(chosenCamera, member.c_str(), member.size() + 1);
            return handle;
        }
    }
    return InvalidHandle;
}

bool FindCameraPath(Runtime& runtime) {
    Handle handle = OpenCamera(runtime);
    if (handle == InvalidHandle) return false;
    CurrentDriver().close(handle);
    return true;
}

Handle OpenDataPipe(Runtime& runtime, const char* name) {
    if (!FindCameraPath(runtime)) return InvalidHandle;
    size_t used = std::strlen(devicePath);
    if (used + std::strlen(PipeSeparator) + std::strlen(name) >= sizeof devicePath)
        return InvalidHandle;
    std::strcat(devicePath, PipeSeparator);
    std::strcat(devicePath, name);
    return CurrentDriver().open(runtime, devicePath);
}

}  // namespace vindel
