#include "Camera.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string>

#include "DriverProtocol.h"

namespace torv::emulator {
namespace {

constexpr uint32_t RequestBlockSize = 6;
constexpr uint32_t CountSize = 2;
// Transfers kept for clients that have not read them yet; beyond this many the oldest
// is dropped, so clients that never read cannot make the camera hold without bound.
constexpr size_t MaxQueuedTransfers = 16;

// Taken before the request is looked at, so that the camera's own work on it does not
// show as time on the link.
std::timespec Arrival() {
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::string Hex(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06x", code);
    return text;
}

}  // namespace

Camera::Camera(PictureStore store, CameraSettings settings, SceneSource scenes, std::FILE* log)
    : store_(std::move(store)), settings_(settings), scenes_(std::move(scenes)), log_(log) {}

ControlResult Camera::Control(ClientId client, uint32_t code, std::span<uint8_t> buffer,
                              uint32_t inputLength, uint32_t outputLength) {
    const std::timespec arrived = Arrival();
    bool count = code == vindel::IoctlPictureCount;
    bool known = count || code == vindel::IoctlPictureInfo ||
                 code == vindel::IoctlPictureTransfer || code == vindel::IoctlTakePicture;
    // A buffer too small for the request fails the call, as a driver would.
    bool fits =
        count ? outputLength >= CountSize : inputLength >= 1 && outputLength >= RequestBlockSize;
    std::string request = Hex(code);
    if (!count && inputLength >= 1) request += " argument " + std::to_string(buffer[0]);
    if (settings_.failRequests || !known || !fits) {
        Log(arrived, request + " failed");
        return {false, 0};
    }
    if (count) {
        size_t pictures =
            std::min<size_t>(store_.List().size(), std::numeric_limits<int16_t>::max());
        buffer[0] = static_cast<uint8_t>(pictures);
        buffer[1] = static_cast<uint8_t>(pictures >> 8);
        Log(arrived, request + " count " + std::to_string(pictures));
        return {true, CountSize};
    }
    uint8_t status = vindel::StatusBusy;
    if (!StillBusy(code)) {
        if (code == vindel::IoctlPictureInfo) status = PictureInfo(buffer[0], buffer);
        if (code == vindel::IoctlPictureTransfer) status = PictureTransfer(client, buffer[0]);
        if (code == vindel::IoctlTakePicture) status = TakePicture(buffer[0]);
    }
    buffer[0] = status;
    Log(arrived, request + " status " + std::to_string(status));
    return {true, RequestBlockSize};
}

std::vector<uint8_t> Camera::Read(ClientId client, uint32_t length) {
    const std::timespec arrived = Arrival();
    std::vector<uint8_t> delivered;
    if (auto transfer = queued_.find(client); transfer != queued_.end()) {
        delivered = std::move(transfer->second.bytes);
        queued_.erase(transfer);
    }
    if (delivered.size() > length) delivered.resize(length);
    Log(arrived,
        "read " + std::to_string(length) + " delivered " + std::to_string(delivered.size()));
    return delivered;
}

// Counts the busy answers of one kind of request; false once the request may complete.
bool Camera::StillBusy(uint32_t code) {
    unsigned& answered = code == vindel::IoctlPictureInfo       ? busyInfo_
                         : code == vindel::IoctlPictureTransfer ? busyTransfer_
                                                                : busyTake_;
    if (answered < settings_.busy) {
        ++answered;
        return true;
    }
    answered = 0;
    return false;
}

uint8_t Camera::PictureInfo(uint8_t index, std::span<uint8_t> buffer) {
    if (settings_.refuse) return *settings_.refuse;
    const std::vector<StoredPicture>& pictures = store_.List();
    if (index >= pictures.size()) return vindel::StatusNoPicture;
    // A picture may have been rewritten in place since the listing: its size now.
    std::error_code error;
    const uint64_t stored = std::filesystem::file_size(pictures[index].path, error);
    if (error) return vindel::StatusNoPicture;
    // Sizes beyond 32 bits saturate: such a picture is refused by any client anyway.
    uint64_t size = std::min<uint64_t>(stored, std::numeric_limits<uint32_t>::max());
    vindel::PutLittleEndian32(&buffer[1], static_cast<uint32_t>(size));
    return vindel::StatusDone;
}

uint8_t Camera::PictureTransfer(ClientId client, uint8_t index) {
    if (settings_.refuse) return *settings_.refuse;
    const std::vector<StoredPicture>& pictures = store_.List();
    if (index >= pictures.size()) return vindel::StatusNoPicture;
    uint64_t limit =
        std::min(vindel::MaxReadLength, settings_.shortRead.value_or(vindel::MaxReadLength));
    std::optional<std::vector<uint8_t>> bytes = ReadFilePrefix(pictures[index].path, limit);
    if (!bytes) return vindel::StatusNoPicture;
    if (!queued_.contains(client) && queued_.size() >= MaxQueuedTransfers)
        queued_.erase(std::min_element(queued_.begin(), queued_.end(), [](auto& a, auto& b) {
            return a.second.started < b.second.started;
        }));
    queued_[client] = {++transfersStarted_, std::move(*bytes)};
    return vindel::StatusDone;
}

uint8_t Camera::TakePicture(uint8_t argument) {
    if (argument != 1) return StatusRefused;
    if (store_.List().size() >= settings_.capacity) return vindel::StatusNoPicture;
    std::optional<std::vector<uint8_t>> scene = scenes_ ? scenes_() : std::nullopt;
    if (!scene) return StatusRefused;
    std::string error;
    if (!store_.Add(*scene, &error)) {
        std::fprintf(stderr, "torv-camera: %s\n", error.c_str());
        return StatusRefused;
    }
    return vindel::StatusDone;
}

void Camera::Log(const std::timespec& arrived, const std::string& line) {
    if (log_ == nullptr) return;
    // The wall clock, so that a request can be set beside what other programs did then.
    std::fprintf(log_, "%lld.%06ld %s\n", static_cast<long long>(arrived.tv_sec),
                 arrived.tv_nsec / 1000, line.c_str());
    std::fflush(log_);
}

}  // namespace torv::emulator
