// The three commands built straight on the transport, and busy polling.
#include "Transport.h"

namespace vindel {

bool PollRequest(Handle camera, uint32_t code, uint8_t argument, RequestBlock& block) {
    // The camera decides how long it stays busy; each poll is a complete request.
    for (;;) {
        block = RequestBlock{};  // the driver sees no stale reply bytes, only the argument
        block.bytes[0] = argument;
        if (!CurrentDriver().control(camera, code, block.bytes, sizeof block.bytes,
                                     sizeof block.bytes))
            return false;
        if (block.status() != StatusBusy) return true;
    }
}

bool IsCameraPresent(Runtime& runtime) { return FindCameraPath(runtime); }

int32_t GetPictureCount(Runtime& runtime) {
    Handle camera = OpenCamera(runtime);
    if (camera == InvalidHandle) return -1;
    uint8_t reply[2] = {};
    int32_t count = -1;
    if (CurrentDriver().control(camera, IoctlPictureCount, reply, sizeof reply, sizeof reply))
        count = static_cast<int16_t>(reply[0] | reply[1] << 8);
    CurrentDriver().close(camera);
    return count;
}

bool TakePicture(Runtime& runtime) {
    Handle camera = OpenCamera(runtime);
    if (camera == InvalidHandle) return false;
    RequestBlock block;
    bool taken = PollRequest(camera, IoctlTakePicture, 1, block) && block.status() == StatusDone;
    CurrentDriver().close(camera);
    return taken;
}

}  // namespace vindel
