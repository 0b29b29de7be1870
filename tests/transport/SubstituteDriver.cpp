/*
 * Installs a table of static callbacks as the library's driver and puts back the previous driver
 * on destruction. The static active_ points to the live instance, which is how the callbacks reach
 * its cameras and its records. Open hands out handles from 3 upward and maps each to a pointer
 * into cameras. For that reason, cameras must not grow or shrink while handles are open, since a
 * reallocation would leave those pointers dangling.
 */
#include "SubstituteDriver.h"

#include <algorithm>
#include <cstring>

namespace vindel::testing {

SubstituteDriver* SubstituteDriver::active_ = nullptr;

SubstituteDriver::SubstituteDriver() {
    // A static table, so it outlives any one instance that installs it.
    static const Driver driver = {List, Open, Control, Read, Close};
    active_ = this;
    previous_ = &UseDriver(driver);
}

SubstituteDriver::~SubstituteDriver() {
    UseDriver(*previous_);
    active_ = nullptr;
}

std::vector<std::string> SubstituteDriver::List(Runtime&) {
    ++active_->listings;
    std::vector<std::string> paths;
    for (const SubstituteCamera& camera : active_->cameras) paths.push_back(camera.path);
    return paths;
}

Handle SubstituteDriver::Open(Runtime&, const char* path) {
    std::string text(path);
    for (SubstituteCamera& camera : active_->cameras) {
        bool control = text == camera.path;
        bool pipe = text == camera.path + "/PIPE00";
        // The first camera whose path matches, either bare or followed by "/PIPE00", and that
        // opens, wins.
        if ((control || pipe) && camera.opens) {
            Handle handle = active_->nextHandle_++;
            active_->handles_[handle] = {&camera, text, camera.busyReplies};
            active_->opened.push_back(text);
            ++active_->openHandles;
            return handle;
        }
    }
    return InvalidHandle;
}

bool SubstituteDriver::Control(Handle handle, uint32_t code, uint8_t* buffer, uint32_t inputLength,
                               uint32_t outputLength) {
    // at throws std::out_of_range for a handle that is not open.
    OpenHandle& open = active_->handles_.at(handle);
    // The input bytes are recorded before any failure, so a failing camera still shows what it was
    // asked.
    active_->requests.push_back({open.path, code, {buffer, buffer + inputLength}});
    SubstituteCamera& camera = *open.camera;
    if (camera.controlFails) return false;
    // Answered at once and never busy, copying at most two bytes.
    if (code == IoctlPictureCount) {
        std::memcpy(buffer, camera.countReply, std::min<uint32_t>(outputLength, 2));
        return true;
    }
    // With busyReplies 2, a request gets StatusBusy twice and then the camera's status. The
    // countdown then resets for the next request.
    if (open.busyLeft > 0) {
        --open.busyLeft;
        buffer[0] = StatusBusy;
        return true;
    }
    open.busyLeft = camera.busyReplies;
    buffer[0] = camera.status;
    if (code == IoctlPictureInfo)
        for (int i = 0; i < 4; ++i)
            buffer[1 + i] = static_cast<uint8_t>(camera.pictureSize >> (8 * i));
    return true;
}

uint32_t SubstituteDriver::Read(Handle handle, uint8_t* buffer, uint32_t length) {
    active_->readLengths.push_back(length);
    // Lets a test act while the library is in the middle of a command.
    if (active_->duringRead) active_->duringRead();
    const std::vector<uint8_t>& bytes = active_->handles_.at(handle).camera->pipeBytes;
    // Clipped to the length asked. Each read delivers the same bytes, starting from the first.
    uint32_t count = std::min<uint32_t>(length, static_cast<uint32_t>(bytes.size()));
    std::memcpy(buffer, bytes.data(), count);
    return count;
}

void SubstituteDriver::Close(Handle handle) {
    active_->handles_.erase(handle);
    --active_->openHandles;
}

}  // namespace vindel::testing
